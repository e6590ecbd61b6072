#pragma once

#include <cstddef>
#include <cstdint>

// The local network stand-in's wire: every frame is a 24-byte header (magic,
// frame kind, message type, payload length) and its payload. The stand-in
// speaks it; the tests speak it as a peer that does not use the library.
namespace kyframe {

const uint32_t c_magic = 0x4B594E31;  // "KYN1"
const size_t c_headerSize = 24;

enum Kind : uint16_t {
    eAttach = 1,
    eAttachReply = 2,
    eMessage = 3,
    eDisconnect = 4,
    eAbort = 5,
};

}  // namespace kyframe
