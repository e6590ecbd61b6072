/*
 * Sends, receives, frees and connects for the agent by passing each call to an AgentMessenger that
 * Messenger() builds anew for every call. The method name picks the connection: the VH methods use
 * m_kysVH, the OA methods use m_kysOA, and the SendMsgTo, RecvMsgFrom and freeReceivedMessage
 * overloads take the caller's CKyNetwork. Failures the messenger reports go through ORA_FIRST_ERR
 * on this agent, so they count as the agent's own first error. Freeing a received message needs no
 * messenger and goes to the static FreeReceivedMessage.
 */
#include "legacy/OraAgentBase.h"

#include "agentshared/AgentMessenger.h"
#include "agentshared/ShownFirstError.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"

AgentMessenger OraAgentBase::Messenger()
{
    // Built once and shared by every Messenger() call; these are the three tags the messenger logs
    // under.
    static const AgentMessenger::Tags tags{"OraAgentBase::SendMsgToVH", "OraAgentBase::RecvMsgFrom",
                                           "OraAgentBase::ConnectToVarnhub"};
    // The error callback passes the text as a "%s" argument, so a percent sign inside it is never
    // read as a format.
    return AgentMessenger(
        Ev(), tags, [this](const char* tag, const Shown& text) { return ORA_FIRST_ERR(*this, tag, true, "%s", text); });
}

int OraAgentBase::SendMsgToVH(uint64_t msgType) { return Messenger().SendMsgToVH(m_kysVH, msgType); }

int OraAgentBase::SendMsgToOA(uint64_t msgType) { return Messenger().SendMsgToOA(m_kysOA, msgType); }

int OraAgentBase::SendMsgToVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgToVH(m_kysVH, msgType, buffer);
}

int OraAgentBase::SendMsgToOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgToOA(m_kysOA, msgType, buffer);
}

int OraAgentBase::RecvMsgFromVH(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(m_kysVH, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase::RecvMsgFromOA(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(m_kysOA, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase::freeReceivedMessageVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return AgentMessenger::FreeReceivedMessage(m_kysVH, msgType, buffer);
}

int OraAgentBase::freeReceivedMessageOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return AgentMessenger::FreeReceivedMessage(m_kysOA, msgType, buffer);
}

int OraAgentBase::SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    return Messenger().SendMsgTo(connection, msgType, buffer);
}

int OraAgentBase::SendMsgTo(CKyNetwork* connection, uint64_t msgType)
{
    return Messenger().SendMsgTo(connection, msgType);
}

int OraAgentBase::RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec,
                              bool& received, uint64_t expectedType)
{
    return Messenger().RecvMsgFrom(connection, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase::freeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    return AgentMessenger::FreeReceivedMessage(connection, msgType, buffer);
}

// The argument is ignored: the hub comes only from m_initArgs.serverName, which must be set before
// this call.
int OraAgentBase::ConnectToVarnhub(unsigned long long unused)
{
    return Messenger().ConnectToVarnhub(m_kysVH, m_initArgs.serverName);
}

// Sends the Oracle error code and its text to the OA side over m_kysOA.
int OraAgentBase::SendBrowseErrToOA(unsigned long oraErrorCode, const char* errorText)
{
    return Messenger().SendBrowseErr(m_kysOA, oraErrorCode, errorText);
}
