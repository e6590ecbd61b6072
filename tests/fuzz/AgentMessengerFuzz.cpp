// A peer's messages as the agent's messenger receives them, past the frame
// and the record's decoding: the input's first byte picks the type the agent
// awaits (or none), the rest is what the peer writes after its attach. Each
// receive answers 0 or -1, and -1 exactly when a failure was recorded; a
// message counts as received only when it is of the awaited type (any, when
// none is awaited); a failed receive leaves nothing received, and a message of
// another type leaves no byte of the record behind.
#include <cstring>
#include <string>

#include "FuzzPeer.h"
#include "FuzzSupport.h"
#include "agentshared/AgentMessenger.h"
#include "event/EvEvent.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 16 * 1024;
const int c_maxReceives = 8;
const size_t c_recordBytes = 512;
const uint64_t c_sentinel = 0xfeedULL;
const unsigned char c_stale = 0xa5;

const uint64_t c_awaited[] = {0,
                              ORA_MSG_RMAN_LOG_1,
                              ORA_MSG_RMAN_LOG_2,
                              ORA_MSG_THREAD_CONTINUE,
                              ORA_MSG_STOP_JOB,
                              ORA_MSG_BROWSE_FAILED_ERR,
                              ORA_MSG_CONTROL_JOB_INFO};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const uint64_t awaited = c_awaited[data[0] % (sizeof(c_awaited) / sizeof(c_awaited[0]))];
    fuzz::RawPeer peer;
    peer.Send(data + 1, size - 1);

    EvEvent log;
    int failures = 0;
    AgentMessenger messenger(log, {"send", "recv", "connect"}, [&failures](const char*, const Shown& text) {
        ++failures;
        Check(!text.str().empty());
        return -1;
    });
    unsigned char record[c_recordBytes];
    for (int i = 0; i < c_maxReceives; ++i) {
        std::memset(record, c_stale, sizeof record);
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(record, sizeof record);
        uint64_t type = c_sentinel;
        bool received = true;
        const int before = failures;
        const int result = messenger.RecvMsgFrom(&peer.Session(), type, buffer, 0, received, awaited);
        Check(result == 0 || result == -1);
        Check((result == -1) == (failures == before + 1) && failures <= before + 1);
        if (result == 0 && received) {
            Check(awaited == 0 || type == awaited);
            AgentMessenger::FreeReceivedMessage(&peer.Session(), type, buffer);
            continue;
        }
        Check(!received);
        if (type != c_sentinel && type != awaited)
            for (unsigned char byte : record)
                Check(byte == 0);
        if (result == -1 && type == c_sentinel)
            break;
    }
    return 0;
}
