#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/OraExport.h"
#include "dbcontext/RunStatus.h"
#include "host/WakeSignal.h"
#include "job/JobEvent.h"

class CKyNetwork;
class CKyNetworkServer;
class EvEvent;
class KYJobCtrlClient;
class kysDatabuf_v2;

enum eJobStatus : int32_t {
    eJobStatusNone = 0,
    eJobStatusRunning = 1,
};

enum eThreadStatus : int32_t {
    eThreadStatusNone = 0,
    eThreadStatusRunning = 1,
    eThreadStatusCompleted = 5,
    eThreadStatusFailed = 6,
};

enum eThreadPhase : int32_t {
    eThreadPhaseNone = 0,
};

// One RMAN channel in the coordinator's channel table. A thread id of 0 marks
// a free slot. The session is only lent to the slot (see OraSbtJobUnit).
struct OraSbtThreadSlot {
    // Read by the SBT side's wait thread while the caller's thread writes it.
    std::atomic<uint32_t> threadId{0};
    eThreadStatus status = eThreadStatusNone;
    eThreadPhase phase = eThreadPhaseNone;
    uint32_t channel = 0;
    int64_t bytesTransferred = 0;
    int64_t filesTransferred = 0;
    CKyNetwork* session = nullptr;
    // On the agent side a slot's session is disconnected and released on
    // removal only when this is set.
    bool disconnect = false;
    bool attachFailed = false;
    int64_t sessionId = 0;
};

class ORA_EXPORT OraSbtJobUnit {
public:
    OraSbtJobUnit(bool sbtSide, eRunStatus runStatus, EvEvent* event, bool callerFlag, const char* clientName,
                  uint64_t channelCount, KYJobCtrlClient* jobControl, int32_t ctorValue);
    ~OraSbtJobUnit();
    OraSbtJobUnit(const OraSbtJobUnit&) = delete;
    OraSbtJobUnit& operator=(const OraSbtJobUnit&) = delete;

    int32_t Init(int64_t jobId, const char* serverName, const char* serviceInfix, int32_t unused, int32_t waitSeconds,
                 const char* jobControlName, const char* defaultServiceName);

    // SBT side.
    int32_t ConnectWithControlProc(uint32_t channel, const char* serviceName, const char* controlClientName,
                                   CKyNetwork* existing);
    int32_t ConnectWithBrenvik(uint32_t channel);

    // Agent side.
    int32_t ConnectWithOraSbtThread(CKyNetwork* session, uint32_t channel);
    // 0 a channel connected, 1 none came in time, -1 failure.
    int32_t ConnectWithOraSbtThread(int32_t timeoutSec);

    // Channel table.
    int32_t ChannelIsNotConnected(uint32_t channel);
    OraSbtThreadSlot* AddThread(uint32_t channel);
    int32_t AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, uint32_t channel);
    int32_t AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, uint32_t channel, int32_t mode);
    int32_t AddThread(uint32_t threadId, eThreadPhase phase, eThreadStatus status, int32_t value, CKyNetwork* session,
                      int64_t sessionId);
    int32_t RemoveThread();
    int32_t RemoveThread(uint32_t threadId);
    int32_t SetThreadStatus(uint32_t threadId, eThreadStatus status);
    int32_t SetThreadPhase(uint32_t threadId, eThreadPhase phase);
    int32_t SetTotalBytesTrans(uint32_t threadId, int64_t bytes);
    int32_t SetTotalFilesTrans(uint32_t threadId, int64_t files);
    int32_t GetThreadStatus(uint32_t threadId);
    int32_t GetThreadPhase(uint32_t threadId);
    int64_t GetTotalBytesTrans(uint32_t threadId);
    int64_t GetTotalFilesTrans(uint32_t threadId);
    int32_t SetJobControl(KYJobCtrlClient* jobControl);
    int32_t SetJobStatus(eJobStatus status);
    int32_t GetChannelNumber(uint32_t threadId);
    int32_t SetNextChannelNumber();
    void DisconnectKysOASBT(CKyNetwork* session, bool disconnect);
    int32_t DisconnectWithOraSbtThread();

    // Messages.
    int32_t SendMsg(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session);
    int32_t RecvMsg(uint64_t& msgType, kysDatabuf_v2& buffer, int32_t timeoutSec, bool& received);
    int32_t freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer, CKyNetwork* session);
    int32_t freeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer);
    int32_t SendNextChannelNumber(int64_t threadId);
    int32_t SendStopOraThreadsMsg(CKyNetworkServer* server);
    int32_t SendStopOraThreadsMsg();

    // The channel number a continue message's text carries:
    // "GetChannelNumber=" and a decimal number from 0 to INT_MAX, read as
    // strtol reads it (leading blanks and a sign; what follows the digits is
    // ignored). False for any other text and for none.
    static bool ChannelNumberFrom(const char* text, uint32_t& number);

    // Wait thread of the SBT side.
    int32_t BeginWait();
    static void* WaitThreadFunction(void* unit);
    void WaitThread();

    // Read-outs for the channel's work and for tests.
    uint32_t ChannelNumber() const { return m_channelNumber.load(); }
    bool IsWaitThreadRunning() const { return m_waitThreadRunning.load(); }
    bool IsStopped() const { return m_stop.load(); }
    bool IsConnected() const { return m_connected.load(); }
    bool IsInitialised() const { return m_initialised; }
    uint32_t SlotCount() const { return m_slotCount; }
    const OraSbtThreadSlot* Slot(uint32_t index) const;
    OraSbtThreadSlot* Slot(uint32_t index);
    int32_t ThreadNumber() const { return m_threadNumber; }
    const char* ServiceName() const { return m_serviceName; }
    CKyNetwork* MainSession() const { return m_kysOASBT.load(); }
    KYJobCtrlClient* JobControl() const { return m_jobControl.load(); }
    // Sessions the coordinator created and still owns.
    size_t OwnedSessionCount() const { return m_ownSessions.size(); }

private:
    EvEvent& Ev() const { return *m_event; }
    OraSbtThreadSlot* FindThread(uint32_t threadId);
    // Frees a slot as removing its thread does.
    void ClearSlot(OraSbtThreadSlot& slot);
    int32_t AttachLoop(uint32_t channel, const char* host, const char* service, const char* failureFormat,
                       const char* tag, const char* peerName);
    void ChannelServiceName(uint32_t channel, char* out, size_t size) const;
    // A new session owned by the coordinator.
    CKyNetwork* CreateSession();
    bool Owns(const CKyNetwork* session) const;
    void ReleaseSession(CKyNetwork* session);
    void LetGo(CKyNetwork* session, bool disconnect);
    void LetGoOfSlotSession(OraSbtThreadSlot& slot);
    void ReleaseMainSession();
    void ForgetSession(CKyNetwork* session);
    // The wait thread's pause between passes; it ends early for a stop, a
    // session let go and, on the SBT side, a message, which it receives.
    // 0, or -1 when that receive failed.
    int32_t PauseBetweenPasses(int32_t seconds, uint64_t& msgType, kysDatabuf_v2& buffer, bool& received);
    void EndWaitThread();

    bool m_sbtSide;
    eRunStatus m_runStatus;
    std::atomic<int64_t> m_jobId;
    eJobStatus m_jobStatus;
    JobEvent m_event;
    bool m_callerFlag;
    bool m_initialised;
    uint32_t m_slotCount;
    std::unique_ptr<OraSbtThreadSlot[]> m_oraThread;
    std::atomic<KYJobCtrlClient*> m_jobControl;
    // The job-control client the SBT side made itself; one the caller hands
    // in is deleted at destruction only while it is the current one.
    std::unique_ptr<KYJobCtrlClient> m_createdJobControl;
    const char* m_clientName;
    int32_t m_threadNumber;
    bool m_monitor;
    char m_serviceName[100];
    bool m_unix;
    std::atomic<uint32_t> m_channelNumber;
    uint32_t m_waitThreadId;
    std::atomic<bool> m_waitThreadRunning;
    std::mutex m_runningMutex;
    std::condition_variable m_runningEnded;
    std::atomic<CKyNetwork*> m_kysOASBT;
    std::atomic<bool> m_connected;
    std::atomic<bool> m_stop;
    std::atomic<CKyNetwork*> m_lastSession;
    std::atomic<int32_t> m_waitSeconds;
    int32_t m_ctorValue;
    std::vector<std::unique_ptr<CKyNetwork>> m_ownSessions;
    // Held while a receive, a free or the wait thread's pause uses a lent
    // session, so that none is destroyed under it.
    std::mutex m_sessionUse;
    // Ends the wait thread's pause early.
    WakeSignal m_wake;
};
