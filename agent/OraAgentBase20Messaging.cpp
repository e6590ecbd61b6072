#include "agent/OraAgentBase20.h"

#include <cstring>

#include "agent/RequesterSession.h"
#include "common/OraBrowseErr_t.h"
#include "common/OraRmanLog_t.h"
#include "event/EvEvent.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"

namespace {

const int c_sendTimeoutSec = 20;
const int c_attachTimeoutSec = 60;
const int c_xdrValue = 0;

}  // namespace

int OraAgentBase20::SendMsgToVH(uint64_t msgType)
{
    Ev().Debug("::SendMsgToVH", "To Varnhub msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(m_kysVH, msgType);
}

int OraAgentBase20::SendMsgToOA(uint64_t msgType)
{
    Ev().DebugLvl("::SendMsgToOA", 2, "To Ora Agent msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(m_kysOA, msgType);
}

int OraAgentBase20::SendMsgToVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    Ev().DebugLvl("::SendMsgToVH", 2, "To Varnhub msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(m_kysVH, msgType, buffer);
}

int OraAgentBase20::SendMsgToOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    Ev().DebugLvl("::SendMsgToOA", 2, "To Ora Agent msgType=%s", KYS_OraBackupRestore_PM_STRING(msgType));
    return SendMsgTo(m_kysOA, msgType, buffer);
}

int OraAgentBase20::RecvMsgFromVH(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                  uint64_t expectedType)
{
    return RecvMsgFrom(m_kysVH, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase20::RecvMsgFromOA(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                                  uint64_t expectedType)
{
    return RecvMsgFrom(m_kysOA, msgType, buffer, timeoutSec, received, expectedType);
}

int OraAgentBase20::freeReceivedMessageVH(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return freeReceivedMessage(m_kysVH, msgType, buffer);
}

int OraAgentBase20::freeReceivedMessageOA(uint64_t msgType, kysDatabuf_v2& buffer)
{
    return freeReceivedMessage(m_kysOA, msgType, buffer);
}

int OraAgentBase20::SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    if (!connection)
        return 0;
    const CXqError error = connection->SendXDRMessage(msgType, buffer, c_xdrValue, c_sendTimeoutSec);
    if (error.IsError())
        return SetFirstErr("::SendMsgTo", true, " SendXDRMessage failed with error %s", error.AsString().c_str());
    return 0;
}

int OraAgentBase20::SendMsgTo(CKyNetwork* connection, uint64_t msgType)
{
    if (msgType == ORA_MSG_RMAN_LOG_1 || msgType == ORA_MSG_RMAN_LOG_2) {
        OraRmanLog_t payload;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&payload, sizeof(payload));
        return SendMsgTo(connection, msgType, buffer);
    }
    if (!connection)
        return 0;
    kysDatabuf_v2 empty;
    const CXqError error = connection->SendXDRMessage(msgType, empty, c_xdrValue, c_sendTimeoutSec);
    if (error.IsError())
        return SetFirstErr("::SendMsgTo", true, "SendXDRMessage failed with error %s\n", error.AsString().c_str());
    return 0;
}

int OraAgentBase20::RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec,
                                bool& received, uint64_t expectedType)
{
    const char* tag = "::RecvMsgFrom";
    // Without a connection nothing can have arrived.
    if (!connection) {
        received = false;
        return 0;
    }
    kysHostProtocolHeader header;
    uint64_t arrived = 0;
    const CXqError error = connection->ReceiveXDRMessage(arrived, buffer, header, c_xdrValue, timeoutSec);
    const bool timedOut = CKyNetwork::IsTimeout(error);
    if (error.IsError() && !timedOut)
        return SetFirstErr(tag, true, "ReceiveXDRMessage failed with error %s", error.AsString().c_str());
    if (timedOut) {
        received = false;
        return 0;
    }
    msgType = arrived;
    // A message of another type than the caller awaits is not its record.
    if (expectedType != 0 && arrived != expectedType) {
        connection->FreeReceivedMessage(arrived, buffer);
        if (buffer.getData())
            std::memset(buffer.getData(), 0, buffer.getSize());
        received = false;
        return SetFirstErr(tag, true, "ReceiveXDRMessage got msgType=%s instead of msgType=%s",
                           KYS_OraBackupRestore_PM_STRING(arrived), KYS_OraBackupRestore_PM_STRING(expectedType));
    }
    received = true;
    return 0;
}

int OraAgentBase20::freeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer)
{
    if (!connection)
        return 0;
    const CXqError error = connection->FreeReceivedMessage(msgType, buffer);
    return error.IsError() ? error.GetErrorCode() : 0;
}

int OraAgentBase20::ConnectToVarnhub(unsigned long long unused)
{
    const char* tag = "::ConnectToVarnhub";
    delete m_kysVH;
    m_kysVH = new CKyNetwork();
    m_kysVH->Reset();
    const std::string vhName = m_context->GetVHName();
    const CXqError error = m_kysVH->Attach_RemotePostMessage(vhName.c_str(), nullptr, c_attachTimeoutSec);
    if (error.IsError())
        return SetFirstErr(tag, true, "attach to VH failed with error %s", error.AsString().c_str());
    Ev().Debug(tag, "varnhubAttach-> VarnhubName=%s", vhName.c_str());
    return 0;
}

int OraAgentBase20::DisconnectFromRequester()
{
    const char* tag = "::DisconnectFromRequester";
    if (m_kysOA && m_kysOA->IsConnected()) {
        Ev().Debug(tag, "disconnect from Requester");
        RequesterSession::Close(Ev(), tag, m_kysOA);
    }
    return 0;
}

int OraAgentBase20::SendBrowseErrToOA(unsigned long oraErrorCode, const char* errorText)
{
    const char* tag = "::SendBrowseErrToOA";
    OraBrowseErr_t payload;
    payload.m_errorText = errorText;
    payload.m_oraErrorCode = static_cast<int64_t>(oraErrorCode);
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&payload, sizeof(payload));
    Ev().Debug(tag, "SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR,%ld)...", static_cast<long>(oraErrorCode));
    if (SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR, buffer) != 0)
        return SetFirstErr(tag, true, "Send Browse Results failed msgType=%s",
                           KYS_OraBackupRestore_PM_STRING(ORA_MSG_BROWSE_FAILED_ERR));
    return 0;
}
