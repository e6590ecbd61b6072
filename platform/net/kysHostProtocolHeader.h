#pragma once

#include <cstdint>

// Header of a received network message. A receive fills it from the frame it
// read; callers hand in a cleared one and rarely look at it afterwards.
struct kysHostProtocolHeader {
    kysHostProtocolHeader() : msgType(0), payloadLength(0), senderPid(0), senderUid(0), sequence(0), reserved(0) {}

    uint64_t msgType;
    uint64_t payloadLength;
    uint64_t senderPid;
    uint64_t senderUid;
    uint64_t sequence;
    uint64_t reserved;
};
