// Bytes from a local peer after a proper attach: frame headers and the
// payloads of every message type, read through a real socket by the network
// library's receive, which must answer and never crash.
#include "FuzzPeer.h"
#include "FuzzSupport.h"
#include "net/CKyNetwork.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"
#include "net/standin/kysDatabuf_v2Impl.h"

namespace {

const int c_maxReceives = 8;
const uint64_t c_recordBytes = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    fuzz::RawPeer peer;
    CKyNetwork& server = peer.Session();
    peer.Send(data, size);
    kysDatabuf_v2 buffer;
    kysDatabuf_v2::Impl::Allocate(buffer, c_recordBytes);
    for (int i = 0; i < c_maxReceives; ++i) {
        uint64_t type = 0;
        kysHostProtocolHeader header{};
        if (server.ReceiveXDRMessage(type, buffer, header, 0, 0).IsError())
            break;
        server.FreeReceivedMessage(type, buffer);
    }
    return 0;
}
