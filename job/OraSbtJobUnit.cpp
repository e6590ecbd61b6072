/*
 * Keeps the per-job state of an SBT job on either side: a fixed table of thread slots, each tying
 * a thread id to a channel, a status, a phase, byte and file counters and a network session, plus
 * the job control client and the job's service name. The constructor sizes the table from the run
 * status and the side, and Init then starts job control and names the service. Threads reserve or
 * take free slots through the AddThread overloads and give them up through RemoveThread and
 * ClearSlot. Sessions made by CreateSession belong to the unit, others are deleted when released,
 * and every release first clears each slot and pointer still naming the session.
 */
#include "job/OraSbtJobUnit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "util/KyTime.h"
#include "util/kycast.h"

namespace {

// Prefix of the service name Init builds when the caller gives no default name.
const char* const c_defaultServicePrefix = "OraSbtSrvc";
// The platform type passed to the job control client's Init.
const KYS_PLATFORMTYPE c_jobControlPlatformType = 4;
// How long the SBT side waits, in milliseconds, before it disconnects a session.
const uint32_t c_sbtDisconnectPauseMs = 900;
// Thread statuses above this one are no thread status of a job status.
const uint32_t c_lastMappedStatus = 6;
// The mode in which the client side fills the slot already reserved for a channel rather than a
// free one; the four-argument AddThread always uses it.
const int32_t c_slotByChannelMode = 1;

// A field of a thread's slot: -1 when the table has no such thread.
template <typename T>
int32_t Store(OraSbtThreadSlot* slot, T OraSbtThreadSlot::*field, T value)
{
    // A missing slot (thread not in the table) stores nothing.
    if (!slot)
        return -1;
    slot->*field = value;
    return 0;
}

// A free slot taken by a running thread; null when there was none.
OraSbtThreadSlot* Occupy(OraSbtThreadSlot* slot, uint32_t threadId, eThreadPhase phase)
{
    // The status becomes running whatever status the AddThread caller passed; only the thread id
    // and phase come from the caller.
    if (slot) {
        slot->threadId = threadId;
        slot->status = eThreadStatusRunning;
        slot->phase = phase;
    }
    return slot;
}

template <typename R, typename T>
R Read(const OraSbtThreadSlot* slot, T OraSbtThreadSlot::*field)
{
    // A missing thread reads as -1 converted to R, for every field.
    return slot ? static_cast<R>(slot->*field) : -1;
}

}  // namespace

// m_monitor is true only on the SBT side with a job-manager or command-id run status; Init uses it
// to pick the monitor flags.
OraSbtJobUnit::OraSbtJobUnit(bool sbtSide, eRunStatus runStatus, EvEvent* event, bool callerFlag,
                             const char* clientName, uint64_t channelCount, KYJobCtrlClient* jobControl,
                             int32_t ctorValue)
    : m_sbtSide(sbtSide), m_runStatus(runStatus), m_jobId(0), m_jobStatus(eJobStatusNone), m_event(event),
      m_callerFlag(callerFlag), m_initialised(false), m_slotCount(0), m_jobControl(jobControl),
      m_clientName(clientName), m_threadNumber(0),
      m_monitor(sbtSide && (runStatus == eRunStatusJobManager || runStatus == eRunStatusCommandId)), m_unix(true),
      m_channelNumber(0), m_waitThreadId(0), m_waitThreadRunning(false), m_kysOASBT(nullptr), m_connected(false),
      m_stop(false), m_lastSession(nullptr), m_waitSeconds(0), m_ctorValue(0)
{
    m_serviceName[0] = '\0';
    // Without a job control client the client side only logs, while the SBT side makes one it
    // owns, so on that side m_jobControl points at an object from here on.
    if (!jobControl) {
        if (!m_sbtSide) {
            ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "Error: m_jobControl was not initialized on Client Agent Side");
        } else {
            m_createdJobControl.reset(new KYJobCtrlClient(0));
            m_jobControl = m_createdJobControl.get();
        }
    }
    // Job manager or command id: one slot on the SBT side, channelCount on the client side;
    // command line: one slot. For example, the client side of a job-manager job with channelCount
    // 4 gets four slots, one per channel.
    uint64_t slots = 0;
    if (runStatus == eRunStatusJobManager || runStatus == eRunStatusCommandId)
        slots = m_sbtSide ? 1 : channelCount;
    else if (runStatus == eRunStatusCommandLine)
        slots = 1;
    else {
        ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "m_DbThread failed m_runStatus=%d", static_cast<int>(runStatus));
        // Any other run status returns here with no table, m_initialised false and m_ctorValue
        // left 0, so every slot lookup finds nothing.
        return;
    }
    m_slotCount = static_cast<uint32_t>(slots);
    // At least one element is allocated, but m_slotCount may be 0 and bounds every loop and Slot,
    // so with a count of zero no slot is reached; the () value-initialises the elements.
    m_oraThread.reset(new OraSbtThreadSlot[m_slotCount ? m_slotCount : 1]());
    m_initialised = true;
    m_ctorValue = ctorValue;
}

int32_t OraSbtJobUnit::Init(int64_t jobId, const char* serverName, const char* serviceInfix, int32_t unused,
                            int32_t waitSeconds, const char* jobControlName, const char* defaultServiceName)
{
    // The job id and wait are stored even when the job control Init below fails.
    m_jobId = jobId;
    m_waitSeconds = waitSeconds;
    KYJobCtrlClient* jobControl = m_jobControl.load();
    // Job control is started only on the SBT side, for a nonzero job id with a client present.
    if (m_sbtSide && jobId != 0 && jobControl) {
        const int32_t flags = m_monitor ? KYJobCtrlClient::NONCONTROLMONITOR : KYJobCtrlClient::CONTROL;
        if (jobControl->Init(jobId, serverName, flags, c_jobControlPlatformType, false, true, jobControlName, nullptr,
                             false) != 0) {
            ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "m_jobControl->Init(%s) failed",
                      m_monitor ? "NONCONTROLMONITOR" : "CONTROL");
            return -1;
        }
    }
    // A command-line job gets no service name; m_serviceName stays the empty text set in the
    // constructor.
    if (m_runStatus == eRunStatusCommandLine)
        return 0;
    if (m_runStatus == eRunStatusJobManager || m_runStatus == eRunStatusCommandId) {
        // A given default name wins; otherwise the name is the prefix, the infix (empty when null)
        // and the job id, so infix "X" and job id 42 give "OraSbtSrvcX42". snprintf cuts either to
        // the buffer.
        if (defaultServiceName)
            std::snprintf(m_serviceName, sizeof(m_serviceName), "%s", defaultServiceName);
        else
            std::snprintf(m_serviceName, sizeof(m_serviceName), "%s%s%lld", c_defaultServicePrefix,
                          serviceInfix ? serviceInfix : "", kycast::lld(jobId));
    }
    return 0;
}

void OraSbtJobUnit::ChannelServiceName(uint32_t channel, char* out, size_t size) const
{
    // The channel's name is the service name and "_<channel>", e.g. "OraSbtSrvcX42_3".
    std::snprintf(out, size, "%s_%d", m_serviceName, static_cast<int>(channel));
}

const OraSbtThreadSlot* OraSbtJobUnit::Slot(uint32_t index) const
{
    // An index at or past the slot count, or a missing table, answers null.
    return m_oraThread && index < m_slotCount ? &m_oraThread[index] : nullptr;
}

OraSbtThreadSlot* OraSbtJobUnit::Slot(uint32_t index)
{
    return m_oraThread && index < m_slotCount ? &m_oraThread[index] : nullptr;
}

OraSbtThreadSlot* OraSbtJobUnit::FindThread(uint32_t threadId)
{
    if (!m_oraThread)
        return nullptr;
    // The first matching slot wins; a thread id of 0 finds the first slot with no thread, which
    // may already hold a reserved channel.
    for (uint32_t i = 0; i < m_slotCount; ++i)
        if (m_oraThread[i].threadId == threadId)
            return &m_oraThread[i];
    return nullptr;
}

int32_t OraSbtJobUnit::ChannelIsNotConnected(uint32_t channel)
{
    // Answers 0 when a slot holds the channel and 1 otherwise; free slots hold channel 0, so
    // asking for channel 0 answers 0 while any slot is unused.
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i)
        if (m_oraThread[i].channel == channel)
            return 0;
    return 1;
}

OraSbtThreadSlot* OraSbtJobUnit::AddThread(uint32_t channel)
{
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        // Only a slot with neither thread nor channel is reserved; the reservation counts a thread
        // in m_threadNumber before any thread id is set, and null is answered when the table is
        // full.
        if (slot.threadId == 0 && slot.channel == 0) {
            slot.channel = channel;
            ++m_threadNumber;
            return &slot;
        }
    }
    return nullptr;
}

int32_t OraSbtJobUnit::AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, uint32_t channel)
{
    return AddThread(threadId, phase, status, channel, c_slotByChannelMode);
}

int32_t OraSbtJobUnit::AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, uint32_t channel,
                                 int32_t mode)
{
    if (!m_oraThread)
        return -1;
    // On the client side in slot-by-channel mode the slot must already be reserved for the
    // channel; its thread, status and phase are set, and -1 is answered when no slot holds the
    // channel.
    if (!m_sbtSide && mode == c_slotByChannelMode) {
        for (uint32_t i = 0; i < m_slotCount; ++i) {
            OraSbtThreadSlot& slot = m_oraThread[i];
            if (slot.channel == channel) {
                slot.threadId = threadId;
                slot.status = status;
                slot.phase = phase;
                return 0;
            }
        }
        return -1;
    }
    // Otherwise the first slot with no thread is taken, whether or not a channel was reserved in
    // it.
    OraSbtThreadSlot* slot = Occupy(FindThread(0), threadId, phase);
    if (!slot)
        return -1;
    // The thread is counted only when no channel was reserved, so a slot reserved by
    // AddThread(channel) is not counted twice.
    if (slot->channel == 0)
        ++m_threadNumber;
    slot->channel = channel;
    // A slot with no session of its own gets the session most recently stored as the last one.
    if (!slot->session)
        slot->session = m_lastSession.load();
    return 0;
}

int32_t OraSbtJobUnit::AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, int32_t value,
                                 CKyNetwork* session, int64_t sessionId)
{
    OraSbtThreadSlot* slot = Occupy(FindThread(0), threadId, phase);
    if (!slot)
        return -1;
    // The channel is the thread count after the increment: with two threads counted, this thread
    // gets channel 3.
    slot->channel = static_cast<uint32_t>(++m_threadNumber);
    slot->session = session;
    slot->sessionId = sessionId;
    return 0;
}

int32_t OraSbtJobUnit::RemoveThread(uint32_t threadId)
{
    OraSbtThreadSlot* slot = FindThread(threadId);
    if (!slot)
        return -1;
    ClearSlot(*slot);
    return 0;
}

void OraSbtJobUnit::ClearSlot(OraSbtThreadSlot& slot)
{
    // Undoes the count added when the slot was reserved or occupied.
    --m_threadNumber;
    slot.threadId = 0;
    slot.status = eThreadStatusNone;
    slot.phase = eThreadPhaseNone;
    slot.channel = 0;
    slot.bytesTransferred = 0;
    slot.filesTransferred = 0;
    // Only the client side lets go of the slot's session; an SBT-side slot keeps it until
    // ForgetSession clears it on release.
    if (!m_sbtSide)
        LetGoOfSlotSession(slot);
}

void OraSbtJobUnit::LetGoOfSlotSession(OraSbtThreadSlot& slot)
{
    CKyNetwork* session = slot.session;
    // The disconnect flag is read before the slot is reset, and the slot drops the session before
    // LetGo can delete it.
    const bool disconnect = slot.disconnect;
    slot.session = nullptr;
    slot.disconnect = false;
    slot.attachFailed = false;
    LetGo(session, disconnect);
}

int32_t OraSbtJobUnit::RemoveThread()
{
    CKyNetwork* last = m_lastSession.load();
    // Lets go of the session of the first slot that holds the last session, leaving the slot's
    // thread in place; the answer is always 0.
    for (uint32_t i = 0; last && m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (slot.session == last) {
            LetGoOfSlotSession(slot);
            break;
        }
    }
    return 0;
}

int32_t OraSbtJobUnit::SetThreadStatus(uint32_t threadId, eThreadStatus status)
{
    return Store(FindThread(threadId), &OraSbtThreadSlot::status, status);
}

int32_t OraSbtJobUnit::SetThreadPhase(uint32_t threadId, eThreadPhase phase)
{
    return Store(FindThread(threadId), &OraSbtThreadSlot::phase, phase);
}

int32_t OraSbtJobUnit::SetTotalBytesTrans(uint32_t threadId, int64_t bytes)
{
    return Store(FindThread(threadId), &OraSbtThreadSlot::bytesTransferred, bytes);
}

int32_t OraSbtJobUnit::SetTotalFilesTrans(uint32_t threadId, int64_t files)
{
    return Store(FindThread(threadId), &OraSbtThreadSlot::filesTransferred, files);
}

int32_t OraSbtJobUnit::GetThreadStatus(uint32_t threadId)
{
    return Read<int32_t>(FindThread(threadId), &OraSbtThreadSlot::status);
}

int32_t OraSbtJobUnit::GetThreadPhase(uint32_t threadId)
{
    return Read<int32_t>(FindThread(threadId), &OraSbtThreadSlot::phase);
}

int64_t OraSbtJobUnit::GetTotalBytesTrans(uint32_t threadId)
{
    return Read<int64_t>(FindThread(threadId), &OraSbtThreadSlot::bytesTransferred);
}

int64_t OraSbtJobUnit::GetTotalFilesTrans(uint32_t threadId)
{
    return Read<int64_t>(FindThread(threadId), &OraSbtThreadSlot::filesTransferred);
}

int32_t OraSbtJobUnit::SetJobControl(KYJobCtrlClient* jobControl)
{
    // Stored atomically; a job control client the constructor made stays owned and alive.
    m_jobControl = jobControl;
    return 0;
}

int32_t OraSbtJobUnit::SetJobStatus(eJobStatus status)
{
    m_jobStatus = status;
    if (status == eJobStatusRunning)
        return 0;
    // Running leaves the slots as they are; any other status carries over by number: up to 6
    // becomes the thread status of the same number, anything above becomes None, so 7 gives None.
    // Threads already completed or failed keep their status.
    const uint32_t value = static_cast<uint32_t>(status);
    const eThreadStatus mapped = value > c_lastMappedStatus ? eThreadStatusNone : static_cast<eThreadStatus>(value);
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i) {
        OraSbtThreadSlot& slot = m_oraThread[i];
        if (slot.threadId != 0 && slot.status != eThreadStatusCompleted && slot.status != eThreadStatusFailed)
            slot.status = mapped;
    }
    return 0;
}

int32_t OraSbtJobUnit::GetChannelNumber(uint32_t threadId) { return 1; }

int32_t OraSbtJobUnit::SetNextChannelNumber()
{
    ++m_channelNumber;
    return 0;
}

CKyNetwork* OraSbtJobUnit::CreateSession()
{
    // The unit owns each session made here until ReleaseSession erases it.
    m_ownSessions.emplace_back(new CKyNetwork());
    return m_ownSessions.back().get();
}

bool OraSbtJobUnit::Owns(const CKyNetwork* session) const
{
    return std::any_of(m_ownSessions.begin(), m_ownSessions.end(),
                       [session](const std::unique_ptr<CKyNetwork>& own) { return own.get() == session; });
}

void OraSbtJobUnit::ForgetSession(CKyNetwork* session)
{
    // One session can sit in several places (the SBT side's slot holds its
    // main session); none may keep it once it is gone.
    for (uint32_t i = 0; m_oraThread && i < m_slotCount; ++i)
        if (m_oraThread[i].session == session)
            m_oraThread[i].session = nullptr;
    // The main and last session pointers are cleared only while they still name this session, so
    // another session stored meanwhile stays.
    CKyNetwork* expected = session;
    m_kysOASBT.compare_exchange_strong(expected, nullptr);
    expected = session;
    m_lastSession.compare_exchange_strong(expected, nullptr);
}

void OraSbtJobUnit::ReleaseSession(CKyNetwork* session)
{
    ForgetSession(session);
    // A pause of the wait thread on this session ends now; a receive on it
    // ends once its session is ended, which a disconnect does first.
    m_wake.Raise();
    // The session is erased or deleted only once any other holder of m_sessionUse has let go of
    // the lock.
    std::lock_guard<std::mutex> inUse(m_sessionUse);
    auto own = std::find_if(m_ownSessions.begin(), m_ownSessions.end(),
                            [session](const std::unique_ptr<CKyNetwork>& s) { return s.get() == session; });
    // Owned sessions are freed by erasing their unique_ptr and any other is deleted, so a session
    // passed here must come from new or CreateSession and be released once.
    if (own != m_ownSessions.end())
        m_ownSessions.erase(own);
    else
        delete session;
}

void OraSbtJobUnit::LetGo(CKyNetwork* session, bool disconnect)
{
    if (!session)
        return;
    // This may already release the session, in which case Owns no longer finds it and no second
    // release follows.
    DisconnectKysOASBT(session, disconnect);
    // What the rules leave and the coordinator created itself has no other
    // owner: it goes now, already ended by the rules or closed here.
    if (Owns(session))
        ReleaseSession(session);
}

void OraSbtJobUnit::DisconnectKysOASBT(CKyNetwork* session, bool disconnect)
{
    if (!session)
        return;
    // The SBT side always disconnects after the pause: a command-id job with Disconnect, others
    // with ReplyDisconnect.
    if (m_sbtSide) {
        ORA_DEBUG(Ev(), __PRETTY_FUNCTION__, "[%lld] disconnecting from the peer", kycast::lld(m_jobId.load()));
        KyMilliSleep(c_sbtDisconnectPauseMs);
        if (m_runStatus == eRunStatusCommandId)
            session->Disconnect(0);
        else
            session->ReplyDisconnect(0);
        // In a command-id job the session is the control-agent session, which
        // lasts as long as the process.
        if (m_runStatus != eRunStatusCommandId)
            ReleaseSession(session);
        return;
    }
    // The client side disconnects and releases only when the slot asked for it and the job is not
    // a command-id job; otherwise the session is left as it is.
    if (disconnect && m_runStatus != eRunStatusCommandId) {
        session->Disconnect(0);
        ReleaseSession(session);
    }
}

void OraSbtJobUnit::ReleaseMainSession()
{
    // The exchange hands the main session to one caller; a second call finds null and returns.
    CKyNetwork* main = m_kysOASBT.exchange(nullptr);
    if (!main)
        return;
    // The SBT side disconnects through LetGo; the client side releases the session without
    // disconnecting it.
    if (m_sbtSide)
        LetGo(main, false);
    else
        ReleaseSession(main);
}

int32_t OraSbtJobUnit::DisconnectWithOraSbtThread()
{
    ReleaseMainSession();
    // The thread count is reset while the slots keep their threads and channels.
    m_threadNumber = 0;
    return 0;
}
