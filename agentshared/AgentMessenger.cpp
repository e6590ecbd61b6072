/*
 * Sends and receives typed XDR messages over CKyNetwork connections, and attaches a new connection
 * to the Varnhub server. The public send methods log the message type under their own tag, then
 * funnel into the two SendMsgTo overloads, which hold the only calls to SendXDRMessage. Receives
 * check the arrived type against the awaited one. Each failure except a free goes through the
 * injected Fail callback, so the owning agent decides how it is recorded and what is returned.
 */
#include "agentshared/AgentMessenger.h"

#include <cstring>
#include <utility>

#include "common/OraBrowseErr_t.h"
#include "common/OraRmanLog_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"

namespace {

// Seconds a single send may take before SendXDRMessage gives up; receives take their timeout from
// the caller instead.
const int c_sendTimeoutSec = 20;
const int c_attachTimeoutSec = 60;
const int c_xdrValue = 0;
const char* const c_sendToOATag = "::SendMsgToOA";
const char* const c_sendToTag = "::SendMsgTo";
const char* const c_browseErrTag = "::SendBrowseErrToOA";

// The network library's error text is outside text; the code's own words
// around it stay as they are written.
Shown ErrorText(const Shown& prefix, const CXqError& error, const Shown& suffix = Shown())
{
    // Only the library's error string passes through ShownText::Of; the prefix and suffix are the
    // code's own Shown text and are joined around it unchanged.
    return prefix + ShownText::Of(error.AsString()) + suffix;
}

}  // namespace

AgentMessenger::AgentMessenger(EvEvent& log, const Tags& tags, Fail fail)
    : m_log(log), m_tags(tags), m_fail(std::move(fail))
{}

int AgentMessenger::SendMsgToVH(CKyNetwork* vh, uint64_t msgType)
{
    ORA_DEBUG(m_log, m_tags.sendToVH, "To Varnhub msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(vh, msgType);
}

int AgentMessenger::SendMsgToOA(CKyNetwork* oa, uint64_t msgType)
{
    ORA_DEBUG_LVL(m_log, c_sendToOATag, 2, "To Ora Agent msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(oa, msgType);
}

int AgentMessenger::SendMsgToVH(CKyNetwork* vh, uint64_t msgType, kysDatabuf_v2& buffer)
{
    ORA_DEBUG_LVL(m_log, m_tags.sendToVH, 2, "To Varnhub msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(vh, msgType, buffer);
}

int AgentMessenger::SendMsgToOA(CKyNetwork* oa, uint64_t msgType, kysDatabuf_v2& buffer)
{
    ORA_DEBUG_LVL(m_log, c_sendToOATag, 2, "To Ora Agent msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(oa, msgType, buffer);
}

int AgentMessenger::SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    // With no connection the send is skipped and still answers 0, so callers treat an absent peer
    // as a finished send.
    if (!connection)
        return 0;
    const CXqError error = connection->SendXDRMessage(msgType, buffer, c_xdrValue, c_sendTimeoutSec);
    if (error.IsError())
        return m_fail(c_sendToTag, ErrorText(Shown::Own(" SendXDRMessage failed with error "), error));
    return 0;
}

int AgentMessenger::SendMsgTo(CKyNetwork* connection, uint64_t msgType)
{
    // These two log types are never sent bare: they get an OraRmanLog_t payload wrapped as an
    // external buffer, and go through the buffer overload, which also makes the null-connection
    // check.
    if (msgType == ORA_MSG_RMAN_LOG_1 || msgType == ORA_MSG_RMAN_LOG_2) {
        OraRmanLog_t payload;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&payload, sizeof(payload));
        return SendMsgTo(connection, msgType, buffer);
    }
    if (!connection)
        return 0;
    kysDatabuf_v2 empty;
    // Every other type without a payload goes out with an empty buffer.
    const CXqError error = connection->SendXDRMessage(msgType, empty, c_xdrValue, c_sendTimeoutSec);
    if (error.IsError())
        return m_fail(c_sendToTag, ErrorText(Shown::Own("SendXDRMessage failed with error "), error, Shown::Own("\n")));
    return 0;
}

int AgentMessenger::RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec,
                                bool& received, uint64_t expectedType)
{
    const char* tag = m_tags.recvFrom;
    // Nothing counts as received until a message of the awaited type is: a
    // failed receive must not leave the caller's last answer standing.
    received = false;
    if (!connection)
        return 0;
    kysHostProtocolHeader header;
    uint64_t arrived = 0;
    bool timedOut = false;
    // A timeout can come back together with an error; `timedOut` decides which one it was, so a
    // quiet peer is not recorded as a failure.
    const CXqError error = connection->ReceiveXDRMessage(arrived, buffer, header, c_xdrValue, timeoutSec, &timedOut);
    if (error.IsError() && !timedOut)
        return m_fail(tag, ErrorText(Shown::Own("ReceiveXDRMessage failed with error "), error));
    if (timedOut)
        return 0;
    // `msgType` is set before the type check, so even a refused message shows the caller what
    // actually arrived.
    msgType = arrived;
    // A message of another type than the caller awaits is not its record.
    if (expectedType != 0 && arrived != expectedType) {
        connection->FreeReceivedMessage(arrived, buffer);
        if (buffer.getData())
            std::memset(buffer.getData(), 0, buffer.getSize());
        return m_fail(tag,
                      ORA_SHOWN("ReceiveXDRMessage got msgType=%s instead of msgType=%s",
                                KYS_OraBackupRestore_PM_STRING(arrived), KYS_OraBackupRestore_PM_STRING(expectedType)));
    }
    received = true;
    return 0;
}

int AgentMessenger::FreeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    if (!connection)
        return 0;
    const CXqError error = connection->FreeReceivedMessage(msgType, buffer);
    // This free bypasses Fail, because the method is static and has no callback: a failing free
    // hands the library's own error code to the caller, not -1, and nothing is recorded.
    return error.IsError() ? error.GetErrorCode() : 0;
}

int AgentMessenger::ConnectToVarnhub(CKyNetwork*& vh, const char* serverName)
{
    // The old connection is destroyed before its replacement exists, so `vh` never points at a
    // deleted object.
    delete vh;
    vh = new CKyNetwork();
    vh->Reset();
    const CXqError error = vh->Attach_RemotePostMessage(serverName, nullptr, c_attachTimeoutSec);
    // On a failed attach the new, unattached object stays in `vh`, and the next call deletes it.
    if (error.IsError())
        return m_fail(m_tags.connect, ErrorText(Shown::Own("attach to VH failed with error "), error));
    ORA_DEBUG(m_log, m_tags.connect, "varnhubAttach-> VarnhubName=%s", serverName);
    return 0;
}

int AgentMessenger::SendBrowseErr(CKyNetwork* oa, unsigned long oraErrorCode, const char* errorText)
{
    OraBrowseErr_t payload;
    payload.m_errorText = errorText;
    // The code is widened to the payload's signed 64-bit field; the payload keeps a pointer to
    // `errorText` rather than a copy, so the text has to outlive the send.
    payload.m_oraErrorCode = static_cast<int64_t>(oraErrorCode);
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&payload, sizeof(payload));
    ORA_DEBUG(m_log, c_browseErrTag, "SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR,%ld)...", static_cast<long>(oraErrorCode));
    // A failed send has already been passed to Fail inside SendMsgTo; this passes a second text
    // naming the browse message. An absent `oa` counts as success.
    if (SendMsgToOA(oa, ORA_MSG_BROWSE_FAILED_ERR, buffer) != 0)
        return m_fail(c_browseErrTag, ORA_SHOWN("Send Browse Results failed msgType=%s",
                                                KYS_OraBackupRestore_PM_STRING(ORA_MSG_BROWSE_FAILED_ERR)));
    return 0;
}
