/*
 * Moves messages between the two sides and runs the SBT side's wait thread. SendMsg writes to a
 * given session or to the main session. RecvMsg reads the main session on the SBT side; on the
 * agent side it polls each slot's session in turn. It records in m_lastSession where a message
 * came from, so the matching freeReceivedMessage frees it on that same session; m_sessionUse keeps
 * the two from overlapping with session teardown. The agent side sends continue messages carrying
 * a channel number and stop messages. The wait thread loops through pause, receive, dispatch and
 * free until a stop, then signals the destructor, which waits for that signal before releasing
 * sessions.
 */
#include "job/OraSbtJobUnit.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/CKyNetworkServer.h"
#include "net/KysOraMessages.h"
#include "registry/Registry.h"
#include "util/KyTime.h"
#include "util/kycast.h"

namespace {

const int c_sendTimeoutSec = 60;
// The same prefix is written by SendNextChannelNumber and parsed by ChannelNumberFrom.
const char* const c_channelNumberKey = "GetChannelNumber=";
const int c_decimalBase = 10;
// Registry value the destructor polls; it waits as long as this reads true.
const char* const c_finishedWorkWaitValue = "JobControlfinishedWorkWithOutExitWait";
const uint32_t c_finishedWorkPollMs = 100;
// 120000 ms, i.e. two minutes, is passed to finishedWorkWithoutExit.
const int32_t c_finishedWorkWaitMs = 120000;
const int64_t c_msPerSecond = 1000;
// The network library's session offers nothing to wait on: a pause that a
// message may cut short looks for one (a receive that does not wait) and waits
// on its wake-up in between, this long at a time.
const int64_t c_messageLookMs = 2;

}  // namespace

int32_t OraSbtJobUnit::SendMsg(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session)
{
    // A null session means the main session; if that is null too, the send fails with "no
    // session".
    CKyNetwork* target = session ? session : m_kysOASBT.load();
    if (!target) {
        ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "sendXDRMessage failed with %s", "no session");
        return -1;
    }
    const CXqError error = target->SendXDRMessage(msgType, buffer, 0, c_sendTimeoutSec);
    if (error.IsError()) {
        ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "sendXDRMessage failed with %s", error.AsString());
        return -1;
    }
    return 0;
}

int32_t OraSbtJobUnit::RecvMsg(uint64_t& msgType, kysDatabuf_v2& buffer, int32_t timeoutSec, bool& received)
{
    const char* tag = __PRETTY_FUNCTION__;
    std::unique_lock<std::mutex> inUse(m_sessionUse);
    // Defaults the free target to the main session, which stays in place when an agent-side poll
    // finds nothing.
    m_lastSession = m_kysOASBT.load();
    if (m_sbtSide) {
        CKyNetwork* main = m_kysOASBT.load();
        if (!main) {
            ORA_ERROR(Ev(), tag, "ReceiveXDRMessage failed with error %s", "no session");
            return -1;
        }
        kysHostProtocolHeader header;
        bool timedOut = false;
        // The wait thread calls this with timeout 0, so the receive only looks and does not wait.
        const CXqError error = main->ReceiveXDRMessage(msgType, buffer, header, 0, timeoutSec, &timedOut);
        // A timeout is not a failure: the call returns 0 and sets received only for a real
        // message.
        if (error.IsError() && !timedOut) {
            ORA_ERROR(Ev(), tag, "ReceiveXDRMessage failed with error %s", error.AsString());
            return -1;
        }
        if (!error.IsError() && !timedOut)
            received = true;
        return 0;
    }
    // Slots are read in index order, each with the full timeout, so with three idle sessions and a
    // 5 s timeout one call can take about 15 s. The first slot that yields a message ends the
    // poll.
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (!slot.session)
            continue;
        kysHostProtocolHeader header;
        bool timedOut = false;
        const CXqError error = slot.session->ReceiveXDRMessage(msgType, buffer, header, 0, timeoutSec, &timedOut);
        if (error.IsError() && !timedOut) {
            ORA_ERROR(Ev(), tag, "ReceiveXDRMessage failed with error %s", error.AsString());
            // The slot itself goes: a channel whose thread is not yet known
            // carries thread id 0, which a lookup would find in the first free slot.
            inUse.unlock();
            ClearSlot(slot);
            return -1;
        }
        if (!error.IsError() && !timedOut) {
            // Recorded so the following free goes to the session that delivered the message.
            m_lastSession = slot.session;
            received = true;
            return 0;
        }
    }
    // Nothing arrived: received is left as the caller set it, so callers must clear it beforehand,
    // as WaitThread does.
    return 0;
}

int32_t OraSbtJobUnit::freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session)
{
    // Points the next free at the given session, then frees as usual.
    m_lastSession = session;
    return freeReceivedMessage(msgType, buffer);
}

int32_t OraSbtJobUnit::freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer)
{
    std::lock_guard<std::mutex> inUse(m_sessionUse);
    CKyNetwork* last = m_lastSession.load();
    // Nothing was received on a session still held: the buffer keeps what it
    // holds until it takes another record.
    if (!last)
        return 0;
    // Returns the library's error code on failure and 0 otherwise.
    const CXqError error = last->FreeReceivedMessage(msgType, buffer);
    return error.IsError() ? error.GetErrorCode() : 0;
}

int32_t OraSbtJobUnit::SendNextChannelNumber(int64_t threadId)
{
    // Each slot whose thread id matches gets its own message; a slot without a session falls back
    // to the main session inside SendMsg.
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (static_cast<int64_t>(slot.threadId) != threadId)
            continue;
        char text[64];
        // For channel 3 the text is "GetChannelNumber=3", well inside 64 bytes.
        std::snprintf(text, sizeof(text), "%s%d", c_channelNumberKey, GetChannelNumber(slot.threadId));
        OraThreadInfo info;
        // Zeroed so every field not set below is sent as zero.
        std::memset(&info, 0, sizeof(info));
        info.JobId = m_jobId;
        info.ThreadId = slot.threadId;
        info.BackupFileName = text;
        info.Bytes = 0;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&info, sizeof(info));
        if (SendMsg(ORA_MSG_THREAD_CONTINUE, buffer, slot.session) != 0) {
            ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "SendMsg msgType=%s failed",
                      KYS_OraBackupRestore_PM_STRING(ORA_MSG_THREAD_CONTINUE));
            return -1;
        }
    }
    // Advances the channel number after all sends, even when no slot matched; an early failure
    // returns before advancing.
    SetNextChannelNumber();
    return 0;
}

int32_t OraSbtJobUnit::SendStopOraThreadsMsg() { return SendStopOraThreadsMsg(nullptr); }

int32_t OraSbtJobUnit::SendStopOraThreadsMsg(CKyNetworkServer* server)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (m_sbtSide) {
        ORA_ERROR(Ev(), tag, "Wrong side (OraSbt)");
        return -1;
    }
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        // Only slots with a channel and a session are sent to. The first failure returns, so later
        // slots get no stop.
        if (slot.channel == 0 || !slot.session)
            continue;
        OraStopThreadInfo stop;
        stop.JobId = m_jobId;
        stop.ThreadId = slot.threadId;
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&stop, sizeof(stop));
        if (server) {
            // With a server, the slot's pointer is replaced by the session acquired for its id; a
            // null acquisition leaves the slot without one and fails the call.
            slot.session = nullptr;
            slot.session = server->AcquireSession(slot.sessionId);
        }
        if (!slot.session) {
            ORA_ERROR(Ev(), tag, "Session object is invalid. Failed before SendMsg()");
            return -1;
        }
        const int32_t sent = SendMsg(ORA_MSG_STOP_THREAD, buffer, slot.session);
        // The acquired session is released whether or not the send succeeded.
        if (server)
            server->ReleaseSession(slot.sessionId);
        if (sent != 0) {
            ORA_ERROR(Ev(), tag, "SendMsg msgType=%s failed", KYS_OraBackupRestore_PM_STRING(ORA_MSG_STOP_THREAD));
            return -1;
        }
    }
    return 0;
}

bool OraSbtJobUnit::ChannelNumberFrom(const char* text, uint32_t& number)
{
    // Examples: "GetChannelNumber=7" gives 7, "GetChannelNumber=12abc" gives 12, while
    // "GetChannelNumber=", "GetChannelNumber=-1" and a number above INT_MAX all give false.
    const size_t keyLength = std::strlen(c_channelNumberKey);
    // A peer may send no text at all; that is no channel number either.
    if (!text || std::strncmp(text, c_channelNumberKey, keyLength) != 0)
        return false;
    const char* digits = text + keyLength;
    char* end = nullptr;
    // Cleared so a range error can only come from this strtol.
    errno = 0;
    const long value = std::strtol(digits, &end, c_decimalBase);
    // A text without a number would read as channel 0.
    if (end == digits || errno != 0 || value < 0 || value > INT_MAX)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

int32_t OraSbtJobUnit::BeginWait()
{
    // Only marks the wait thread as running, under the mutex the destructor waits on; no thread is
    // started here.
    m_waitThreadId = 0;
    ORA_DEBUG(Ev(), __PRETTY_FUNCTION__, "SHOULD NOT HAPPEN!!!");
    std::lock_guard<std::mutex> lock(m_runningMutex);
    m_waitThreadRunning = true;
    return 0;
}

void* OraSbtJobUnit::WaitThreadFunction(void* unit)
{
    // A null argument does nothing and returns at once.
    if (unit)
        static_cast<OraSbtJobUnit*>(unit)->WaitThread();
    return nullptr;
}

int32_t OraSbtJobUnit::PauseBetweenPasses(int32_t seconds, uint64_t& msgType, kysDatabuf_v2& buffer, bool& received)
{
    // A non-positive pause or a stopped unit returns at once without receiving.
    if (seconds <= 0 || m_stop)
        return 0;
    // For example, 5 seconds becomes 5000 ms.
    const int64_t pauseMs = static_cast<int64_t>(seconds) * c_msPerSecond;
    // Only the SBT side's main session is received on between passes.
    if (!m_sbtSide || !m_connected || !m_kysOASBT.load()) {
        // A plain wait that Raise can cut short; nothing is received.
        m_wake.Wait(pauseMs);
        return 0;
    }
    int32_t rc = 0;
    // Each look receives without waiting and ends the pause on a message or a failed receive; rc
    // carries that result out to the caller.
    m_wake.WaitOrFind(pauseMs, c_messageLookMs, [&] {
        rc = RecvMsg(msgType, buffer, 0, received);
        return rc != 0 || received;
    });
    return rc;
}

void OraSbtJobUnit::EndWaitThread()
{
    // Notified under the lock: once the destructor sees the flag clear it may
    // destroy the condition, so this thread must be done with it by then.
    std::lock_guard<std::mutex> lock(m_runningMutex);
    m_waitThreadRunning = false;
    m_runningEnded.notify_all();
}

void OraSbtJobUnit::WaitThread()
{
    const char* tag = __PRETTY_FUNCTION__;
    kysDatabuf_v2 buffer;
    OraThreadInfo record;
    bool done = false;
    while (!done) {
        // The record is cleared and rebound every pass; stop messages are read from the same
        // storage through other record types.
        std::memset(&record, 0, sizeof(record));
        buffer.setExternalBuffer(&record, sizeof(record));
        uint64_t msgType = 0;
        bool received = false;
        int32_t rc = PauseBetweenPasses(m_waitSeconds.load(), msgType, buffer, received);
        // Stop is checked right after the pause, and a message the pause already received is freed
        // before leaving.
        if (m_stop) {
            if (received)
                freeReceivedMessage(msgType, buffer);
            break;
        }
        // When the pause brought nothing, a connected unit takes one more non-waiting look; an
        // unconnected one just starts the next pause.
        if (rc == 0 && !received) {
            if (!m_connected)
                continue;
            rc = RecvMsg(msgType, buffer, 0, received);
        }
        // A failed receive asks the job control to quit and ends the thread.
        if (rc != 0) {
            ORA_ERROR(Ev(), tag, "RecvMsg failed: disconnect");
            if (KYJobCtrlClient* jobControl = m_jobControl.load())
                jobControl->setQuitFlagManually();
            break;
        }
        if (!received)
            continue;
        switch (msgType) {
        case ORA_MSG_THREAD_CONTINUE: {
            const char* name = record.BackupFileName;
            uint32_t number = 0;
            // A malformed text is logged and the current channel number is kept.
            if (ChannelNumberFrom(name, number))
                m_channelNumber = number;
            else
                ORA_ERROR(Ev(), tag, "Error: unexpected OraThreadInfo->BackupFileName=%s (must be GetChannelNumber)",
                          name);
            break;
        }
        case ORA_MSG_STOP_THREAD: {
            const OraStopThreadInfo* stop = reinterpret_cast<const OraStopThreadInfo*>(&record);
            // The unit's own thread is the one in slot 0. A stop counts only when both the job id
            // and that thread id match.
            const uint32_t ownThread = m_oraThread ? m_oraThread[0].threadId.load() : 0;
            if (stop->JobId == m_jobId && stop->ThreadId == static_cast<int64_t>(ownThread)) {
                ORA_DEBUG(Ev(), tag, "RecvMsg received ORA_MSG_STOP_THREAD: stop main thread of Unix process");
                if (KYJobCtrlClient* jobControl = m_jobControl.load())
                    jobControl->setQuitFlagManually();
                done = true;
            } else {
                ORA_DEBUG(Ev(), tag,
                          "RecvMsg received ORA_MSG_STOP_THREAD for jobId=[%lld] (must be [%lld]) threadId=[%ld] "
                          "(must be=[%u])",
                          kycast::lld(stop->JobId), kycast::lld(m_jobId.load()), static_cast<long>(stop->ThreadId),
                          ownThread);
            }
            break;
        }
        // Logged as unexpected, but still honoured when the job id matches.
        case ORA_MSG_STOP_JOB: {
            const OraStopJobInfo* stop = reinterpret_cast<const OraStopJobInfo*>(&record);
            ORA_ERROR(Ev(), tag, "Error: unexpected msgType(ORA_MSG_STOP_JOB) for Unix");
            if (stop->JobId == m_jobId) {
                if (KYJobCtrlClient* jobControl = m_jobControl.load())
                    jobControl->setQuitFlagManually();
                done = true;
            } else {
                ORA_DEBUG(Ev(), tag, "RecvMsg received ORA_MSG_STOP_JOB for jobId=[%lld] (must be [%lld])",
                          kycast::lld(stop->JobId), kycast::lld(m_jobId.load()));
            }
            break;
        }
        default:
            ORA_ERROR(Ev(), tag, "Error: unexpected msgType=%ld", static_cast<long>(msgType));
            break;
        }
        // Every handled message is freed, including the one that ends the loop.
        freeReceivedMessage(msgType, buffer);
    }
    ORA_DEBUG(Ev(), tag, "[%lld] WaitThread complete.", kycast::lld(m_jobId.load()));
    EndWaitThread();
}

OraSbtJobUnit::~OraSbtJobUnit()
{
    // Setting stop and raising the wake signal ends any pause early. The destructor then blocks
    // until EndWaitThread clears the running flag.
    m_stop = true;
    m_wake.Raise();
    {
        std::unique_lock<std::mutex> lock(m_runningMutex);
        m_runningEnded.wait(lock, [this] { return !m_waitThreadRunning; });
    }
    ReleaseMainSession();
    // Exchanging to null means no later reader sees the client being torn down.
    KYJobCtrlClient* jobControl = m_jobControl.exchange(nullptr);
    if (m_sbtSide && jobControl) {
        // Polls every 100 ms, with no limit, for as long as the registry value reads true.
        while (CheckRegistryItemValue(c_finishedWorkWaitValue, false))
            KyMilliSleep(c_finishedWorkPollMs);
        jobControl->finishedWorkWithoutExit(c_finishedWorkWaitMs);
        // The SBT side owns the client it holds, made or handed in.
        if (jobControl != m_createdJobControl.get())
            delete jobControl;
    }
    // Frees the client the SBT side made itself, whether or not it was still the current one.
    m_createdJobControl.reset();
    if (m_oraThread) {
        // Only the agent side lets go of slot sessions; the SBT side just drops the table.
        for (uint32_t i = 0; !m_sbtSide && i < m_slotCount; ++i)
            LetGoOfSlotSession(m_oraThread[i]);
        m_oraThread.reset();
    }
    // Owned sessions are destroyed last, after the slots that point at them are gone.
    m_ownSessions.clear();
}
