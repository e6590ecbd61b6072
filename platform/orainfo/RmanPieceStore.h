#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The identity of an archive file as the Oracle information library keeps it:
// three 32-bit parts.
struct ArchiveFileId_t {
    uint32_t m_part1 = 0;
    uint32_t m_part2 = 0;
    uint32_t m_part3 = 0;
};

// One RMAN backup piece that the job already wrote.
struct RmanPiece {
    std::string m_name;
    ArchiveFileId_t m_afileId;
    int32_t m_fileType = 0;
    int64_t m_size = 0;
};

// The RMAN backup pieces of one job, kept by the agent: filled by the restart
// check, read by the Oracle-information requests and the OSC stream metadata.
// Keyed by piece name; a piece added again under its name replaces the older.
class RmanPieceStore {
public:
    typedef std::function<void(const RmanPiece&)> Step;

    RmanPieceStore() = default;
    ~RmanPieceStore() = default;
    RmanPieceStore(const RmanPieceStore&) = delete;
    RmanPieceStore& operator=(const RmanPieceStore&) = delete;

    bool IsEmpty() const { return m_pieces.empty(); }
    void AddPiece(const std::string& name, const ArchiveFileId_t& afileId, int32_t fileType, int64_t size);
    // The piece of that name, or null; valid until the next AddPiece.
    const RmanPiece* GetPieceByName(const std::string& name) const;
    // Hands every piece to `step`, in the order they were first added. `count`
    // is the caller's batch-size hint; every piece is handed over whatever it is.
    void IterateMap(const Step& step, int count) const;

private:
    std::unordered_map<std::string, size_t> m_index;
    std::vector<RmanPiece> m_pieces;
};
