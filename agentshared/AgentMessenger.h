#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/ShownText.h"

class CKyNetwork;
class EvEvent;
class kysDatabuf_v2;

// Typed messages on the agent's two connections, the Varnhub server's and the
// requesting agent's, shared by both agent classes. An absent connection is
// no failure: sends, receives and frees on it do nothing and answer 0. Every
// other failure is recorded as the run's first error.
class AgentMessenger {
public:
    // Records a failure as the run's first error, raised; answers -1.
    using Fail = std::function<int(const char* tag, const Shown& text)>;

    // Log tags that differ between the agent classes.
    struct Tags {
        const char* sendToVH;
        const char* recvFrom;
        const char* connect;
    };

    AgentMessenger(EvEvent& log, const Tags& tags, Fail fail);

    int SendMsgToVH(CKyNetwork* vh, uint64_t msgType);
    int SendMsgToOA(CKyNetwork* oa, uint64_t msgType);
    int SendMsgToVH(CKyNetwork* vh, uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgToOA(CKyNetwork* oa, uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgTo(CKyNetwork* connection, uint64_t msgType);
    // A receive given an expected type refuses a message of any other type.
    int RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                    uint64_t expectedType);
    static int FreeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer);
    // Replaces `vh` with a post-message connection to the server; it stays
    // held when the attach fails.
    int ConnectToVarnhub(CKyNetwork*& vh, const char* serverName);
    // Tells the requesting agent that a browse failed.
    int SendBrowseErr(CKyNetwork* oa, unsigned long oraErrorCode, const char* errorText);

private:
    EvEvent& m_log;
    Tags m_tags;
    Fail m_fail;
};
