#pragma once

// The RMAN backup pieces of one job, kept by the agent: filled by the restart
// check, read by the Oracle-information requests and the OSC stream metadata.
class RmanPieceStore {
public:
    RmanPieceStore() = default;
    ~RmanPieceStore() = default;
    RmanPieceStore(const RmanPieceStore&) = delete;
    RmanPieceStore& operator=(const RmanPieceStore&) = delete;
};
