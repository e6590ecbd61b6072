/*
 * Sends and receives agent messages over the agent's two connections, m_kysVH to the server and
 * m_kysOA to the requester, or over a connection the caller passes. Each send, receive and connect
 * call builds a fresh AgentMessenger. The messenger carries fixed log tags and a callback that
 * records failures as this agent's first error. Freeing a received message needs no messenger and
 * goes straight to the static helper. Connecting targets the server named in the context, and
 * disconnecting closes the requester session.
 */
#include "agent/OraAgentBase20.h"

#include "agentshared/AgentMessenger.h"
#include "agentshared/RequesterSession.h"
#include "agentshared/ShownFirstError.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "net/CKyNetwork.h"

AgentMessenger OraAgentBase20::Messenger()
{
    // Static, so the tag table is built once and shared by every messenger.
    static const AgentMessenger::Tags tags{"::SendMsgToVH", "::RecvMsgFrom", "::ConnectToVarnhub"};
    return AgentMessenger(
        Ev(), tags, [this](const char* tag, const Shown& text) { return ORA_FIRST_ERR(*this, tag, true, "%s", text); });
}

int OraAgentBase20::SendMsgToVH(uint64_t msgType) { return Messenger().SendMsgToVH(m_kysVH, msgType); }

int OraAgentBase20::SendMsgToOA(uint64_t msgType) { return Messenger().SendMsgToOA(m_kysOA, msgType); }

int OraAgentBase20::SendMsgToVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgToVH(m_kysVH, msgType, buffer);
}

int OraAgentBase20::SendMsgToOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgToOA(m_kysOA, msgType, buffer);
}

int OraAgentBase20::RecvMsgFromVH(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                  uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(m_kysVH, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase20::RecvMsgFromOA(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                  uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(m_kysOA, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase20::freeReceivedMessageVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    // Needs no error callback, so it calls the static helper without building a messenger.
    return AgentMessenger::FreeReceivedMessage(m_kysVH, msgType, buffer);
}

int OraAgentBase20::freeReceivedMessageOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return AgentMessenger::FreeReceivedMessage(m_kysOA, msgType, buffer);
}

int OraAgentBase20::SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgTo(connection, msgType, buffer);
}

int OraAgentBase20::SendMsgTo(CKyNetwork* connection, uint64_t msgType)
{
    return Messenger().SendMsgTo(connection, msgType);
}

int OraAgentBase20::RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec,
                                bool& received, uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(connection, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase20::freeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    return AgentMessenger::FreeReceivedMessage(connection, msgType, buffer);
}

int OraAgentBase20::ConnectToVarnhub(unsigned long long unused)
{
    // Uses the server name held in the context, which must be set beforehand, for example by
    // GetServerName or the server-name option.
    return Messenger().ConnectToVarnhub(m_kysVH, m_context->GetVHName().c_str());
}

int OraAgentBase20::DisconnectFromRequester()
{
    const char* tag = "::DisconnectFromRequester";
    // A missing or already disconnected requester connection is left as it is; the call reports 0
    // either way.
    if (m_kysOA && m_kysOA->IsConnected()) {
        ORA_DEBUG(Ev(), tag, "disconnect from Requester");
        RequesterSession::Close(Ev(), tag, m_kysOA);
    }
    return 0;
}

int OraAgentBase20::SendBrowseErrToOA(unsigned long oraErrorCode, const char* errorText)
{
    return Messenger().SendBrowseErr(m_kysOA, oraErrorCode, errorText);
}
