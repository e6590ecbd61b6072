#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "event/EvEvent.h"
#include "job/OraSbtJobUnit.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/CKyNetworkServer.h"
#include "net/KysOraMessages.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

namespace {

const int kSendTimeoutSec = 60;
const char* const kChannelNumberKey = "GetChannelNumber=";
const char* const kFinishedWorkWaitValue = "JobControlfinishedWorkWithOutExitWait";
const uint32_t kDestructorPollMs = 500;
const uint32_t kFinishedWorkPollMs = 100;
const int32_t kFinishedWorkWaitMs = 120000;

}  // namespace

int32_t OraSbtJobUnit::SendMsg(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session)
{
    CKyNetwork* target = session ? session : m_kysOASBT.load();
    if (!target) {
        if (m_event)
            m_event->Error("OraSbtJobUnit::SendMsg", "sendXDRMessage failed with %s", "no session");
        return -1;
    }
    const CXqError error = target->SendXDRMessage(msgType, buffer, 0, kSendTimeoutSec);
    if (error.IsError()) {
        if (m_event)
            m_event->Error("OraSbtJobUnit::SendMsg", "sendXDRMessage failed with %s", error.AsString().c_str());
        return -1;
    }
    return 0;
}

int32_t OraSbtJobUnit::RecvMsg(uint64_t& msgType, kysDatabuf_v2& buffer, int32_t timeoutSec, bool& received)
{
    const char* tag = "OraSbtJobUnit::RecvMsg";
    m_lastSession = m_kysOASBT.load();
    if (m_sbtSide) {
        CKyNetwork* main = m_kysOASBT.load();
        if (!main) {
            if (m_event)
                m_event->Error(tag, "ReceiveXDRMessage failed with error %s", "no session");
            return -1;
        }
        kysHostProtocolHeader header;
        const CXqError error = main->ReceiveXDRMessage(msgType, buffer, header, 0, timeoutSec);
        if (error.IsError() && !CKyNetwork::IsTimeout(error)) {
            if (m_event)
                m_event->Error(tag, "ReceiveXDRMessage failed with error %s", error.AsString().c_str());
            return -1;
        }
        if (!error.IsError())
            received = true;
        return 0;
    }
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (!slot.session)
            continue;
        kysHostProtocolHeader header;
        const CXqError error = slot.session->ReceiveXDRMessage(msgType, buffer, header, 0, timeoutSec);
        if (error.IsError() && !CKyNetwork::IsTimeout(error)) {
            if (m_event)
                m_event->Error(tag, "ReceiveXDRMessage failed with error %s", error.AsString().c_str());
            // The slot itself goes: a channel whose thread is not yet known
            // carries thread id 0, which a lookup would find in the first free slot.
            ClearSlot(slot);
            return -1;
        }
        if (!error.IsError()) {
            m_lastSession = slot.session;
            received = true;
            return 0;
        }
    }
    return 0;
}

int32_t OraSbtJobUnit::freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session)
{
    m_lastSession = session;
    return freeReceivedMessage(msgType, buffer);
}

int32_t OraSbtJobUnit::freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer)
{
    CKyNetwork* last = m_lastSession.load();
    if (!last) {
        // Nothing was received on a session; the buffer still drops its texts.
        buffer.FreeTexts();
        return 0;
    }
    const CXqError error = last->FreeReceivedMessage(msgType, buffer);
    return error.IsError() ? error.GetErrorCode() : 0;
}

int32_t OraSbtJobUnit::SendNextChannelNumber(int64_t threadId)
{
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (static_cast<int64_t>(slot.threadId) != threadId)
            continue;
        char text[64];
        std::snprintf(text, sizeof(text), "GetChannelNumber=%d", GetChannelNumber(slot.threadId));
        OraThreadInfo info;
        std::memset(&info, 0, sizeof(info));
        info.JobId = m_jobId;
        info.ThreadId = slot.threadId;
        info.BackupFileName = text;
        info.Bytes = 0;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&info, sizeof(info));
        if (SendMsg(ORA_MSG_THREAD_CONTINUE, buffer, slot.session) != 0) {
            if (m_event)
                m_event->Error("OraSbtJobUnit::SendNextChannelNumber", "SendMsg msgType=%s failed",
                               KYS_OraBackupRestore_PM_STRING(ORA_MSG_THREAD_CONTINUE));
            return -1;
        }
    }
    SetNextChannelNumber();
    return 0;
}

int32_t OraSbtJobUnit::SendStopOraThreadsMsg()
{
    return SendStopOraThreadsMsg(nullptr);
}

int32_t OraSbtJobUnit::SendStopOraThreadsMsg(CKyNetworkServer* server)
{
    const char* tag = "OraSbtJobUnit::SendStopOraThreadsMsg";
    if (m_sbtSide) {
        if (m_event)
            m_event->Error(tag, "Wrong side (OraSbt)");
        return -1;
    }
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (slot.channel == 0 || !slot.session)
            continue;
        OraStopThreadInfo stop;
        stop.JobId = m_jobId;
        stop.ThreadId = slot.threadId;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&stop, sizeof(stop));
        if (server) {
            slot.session = nullptr;
            slot.session = server->AcquireSession(slot.sessionId);
        }
        if (!slot.session) {
            if (m_event)
                m_event->Error(tag, "Session object is invalid. Failed before SendMsg()");
            return -1;
        }
        const int32_t sent = SendMsg(ORA_MSG_STOP_THREAD, buffer, slot.session);
        if (server)
            server->ReleaseSession(slot.sessionId);
        if (sent != 0) {
            if (m_event)
                m_event->Error(tag, "SendMsg msgType=%s failed", KYS_OraBackupRestore_PM_STRING(ORA_MSG_STOP_THREAD));
            return -1;
        }
    }
    return 0;
}

int32_t OraSbtJobUnit::BeginWait()
{
    m_waitThreadId = 0;
    if (m_event)
        m_event->Debug("OraSbtJobUnit::BeginWait", "SHOULD NOT HAPPEN!!!");
    m_waitThreadRunning = true;
    return 0;
}

void* OraSbtJobUnit::WaitThreadFunction(void* unit)
{
    if (unit)
        static_cast<OraSbtJobUnit*>(unit)->WaitThread();
    return nullptr;
}

void OraSbtJobUnit::WaitThread()
{
    const char* tag = "OraSbtJobUnit::WaitThread";
    kysDatabuf_v2 buffer;
    OraThreadInfo record;
    const size_t keyLength = std::strlen(kChannelNumberKey);
    bool done = false;
    while (!done) {
        const int32_t waitSeconds = m_waitSeconds.load();
        if (waitSeconds > 0)
            KyMilliSleep(static_cast<uint32_t>(waitSeconds) * 1000);
        if (m_stop)
            break;
        if (!m_connected)
            continue;
        std::memset(&record, 0, sizeof(record));
        buffer.setExternalBuffer(&record, sizeof(record));
        uint64_t msgType = 0;
        bool received = false;
        if (RecvMsg(msgType, buffer, 0, received) != 0) {
            if (m_event)
                m_event->Error(tag, "RecvMsg failed: disconnect");
            if (KYJobCtrlClient* jobControl = m_jobControl.load())
                jobControl->setQuitFlagManually();
            break;
        }
        if (!received)
            continue;
        switch (msgType) {
        case ORA_MSG_THREAD_CONTINUE: {
            const char* name = record.BackupFileName;
            // A peer may send no text at all; that is no channel number either.
            if (name && std::strlen(name) > keyLength && std::strncmp(name, kChannelNumberKey, keyLength) == 0) {
                errno = 0;
                const long number = std::strtol(name + keyLength, nullptr, 10);
                if (errno == 0 && number >= 0 && number <= INT_MAX)
                    m_channelNumber = static_cast<uint32_t>(number);
                else if (m_event)
                    m_event->Error(tag, "Error: unexpected OraThreadInfo->BackupFileName=%s (must be GetChannelNumber)",
                                   name);
            } else if (m_event) {
                m_event->Error(tag, "Error: unexpected OraThreadInfo->BackupFileName=%s (must be GetChannelNumber)",
                               name ? name : "");
            }
            break;
        }
        case ORA_MSG_STOP_THREAD: {
            const OraStopThreadInfo* stop = reinterpret_cast<const OraStopThreadInfo*>(&record);
            const uint32_t ownThread = m_oraThread ? m_oraThread[0].threadId : 0;
            if (stop->JobId == m_jobId && stop->ThreadId == static_cast<int64_t>(ownThread)) {
                if (m_event)
                    m_event->Debug(tag, "RecvMsg received ORA_MSG_STOP_THREAD: stop main thread of Unix process");
                if (KYJobCtrlClient* jobControl = m_jobControl.load())
                    jobControl->setQuitFlagManually();
                done = true;
            } else if (m_event) {
                m_event->Debug(tag,
                               "RecvMsg received ORA_MSG_STOP_THREAD for jobId=[%lld] (must be [%lld]) threadId=[%ld] (must be=[%u])",
                               static_cast<long long>(stop->JobId), static_cast<long long>(m_jobId),
                               static_cast<long>(stop->ThreadId), ownThread);
            }
            break;
        }
        case ORA_MSG_STOP_JOB: {
            const OraStopJobInfo* stop = reinterpret_cast<const OraStopJobInfo*>(&record);
            if (m_event)
                m_event->Error(tag, "Error: unexpected msgType(ORA_MSG_STOP_JOB) for Unix");
            if (stop->JobId == m_jobId) {
                if (KYJobCtrlClient* jobControl = m_jobControl.load())
                    jobControl->setQuitFlagManually();
                done = true;
            } else if (m_event) {
                m_event->Debug(tag, "RecvMsg received ORA_MSG_STOP_JOB for jobId=[%lld] (must be [%lld])",
                               static_cast<long long>(stop->JobId), static_cast<long long>(m_jobId));
            }
            break;
        }
        default:
            if (m_event)
                m_event->Error(tag, "Error: unexpected msgType=%ld", static_cast<long>(msgType));
            break;
        }
        freeReceivedMessage(msgType, buffer);
    }
    if (m_event)
        m_event->Debug(tag, "[%lld] WaitThread complete.", static_cast<long long>(m_jobId));
    m_waitThreadRunning = false;
}

OraSbtJobUnit::~OraSbtJobUnit()
{
    m_stop = true;
    while (m_waitThreadRunning)
        KyMilliSleep(kDestructorPollMs);
    ReleaseMainSession();
    KYJobCtrlClient* jobControl = m_jobControl.exchange(nullptr);
    if (m_sbtSide && jobControl) {
        while (CheckRegistryItemValue(kFinishedWorkWaitValue, false))
            KyMilliSleep(kFinishedWorkPollMs);
        jobControl->finishedWorkWithoutExit(kFinishedWorkWaitMs);
        delete jobControl;
    }
    if (m_oraThread) {
        for (uint32_t i = 0; !m_sbtSide && i < m_slotCount; ++i)
            LetGoOfSession(m_oraThread[i]);
        delete[] m_oraThread;
        m_oraThread = nullptr;
    }
}
