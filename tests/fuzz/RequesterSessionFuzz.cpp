// The end of the requesting agent's session, whatever the peer wrote before
// it: the input is the peer's bytes after its attach, read through one
// receive, then the session is closed. The close always frees the session
// and empties the caller's pointer; the peer gets at most one frame, a
// disconnect, and only while the session still stood; a second close does
// nothing. The pauses around the disconnect run on the virtual clock.
#include <cerrno>
#include <cstring>
#include <string>

#include "FuzzPeer.h"
#include "FuzzSupport.h"
#include "agentshared/RequesterSession.h"
#include "event/EvEvent.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"
#include "net/standin/KyFrame.h"
#include "util/standin/KyVirtualClock.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const size_t c_recordBytes = 256;
const size_t c_kindAt = 5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    fuzz::RawPeer peer;
    peer.Send(data, size);
    CKyNetwork* session = peer.Release();
    unsigned char record[c_recordBytes] = {};
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(record, sizeof record);
    uint64_t type = 0;
    kysHostProtocolHeader header{};
    // A broken stream ends the connection; a message, or a whole frame whose
    // record is refused, leaves it standing.
    const CXqError error = session->ReceiveXDRMessage(type, buffer, header, 0, 0);
    const bool standing = !error.IsError() || (error.Detail() && error.Detail()->errNo == EBADMSG);
    if (!error.IsError())
        session->FreeReceivedMessage(type, buffer);

    EvEvent log;
    KyVirtualClock::Enable();
    RequesterSession::Close(log, "fuzz", session);
    Check(session == nullptr);
    RequesterSession::Close(log, "fuzz", session);
    Check(session == nullptr);
    KyVirtualClock::Disable();

    const std::string got = peer.Received(2 * kyframe::c_headerSize);
    if (standing)
        Check(got.size() == kyframe::c_headerSize && static_cast<unsigned char>(got[c_kindAt]) == kyframe::eDisconnect);
    else
        Check(got.empty());
    return 0;
}
