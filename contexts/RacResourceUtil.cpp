/*
 * Manages the lifecycle of the stream-allocation helper. Construction chooses which phases to
 * skip. Init stores the event sink, job id and mode, and for discovery also the host name and
 * thresholds. InitJobControl registers with job control using the stored job id and host name, so
 * Init must come first. SetParams supplies the application id and Oracle instance that are used
 * later. Destruction tells job control the work has finished, waiting up to the given time.
 */
#include "contexts/RacResourceUtil.h"

#include <new>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/KYJobCtrlClient.h"

namespace {

const int32_t c_jobControlFlags = KYJobCtrlClient::CONTROL;
const KYS_PLATFORMTYPE c_jobControlPlatformType = 1;
// Wait passed to finishedWorkWithoutExit, in milliseconds (120000 is two minutes).
const int32_t c_finishedWorkWaitMs = 120000;

}  // namespace

RacResourceUtil::RacResourceUtil()
    : m_jobId(0), m_jobMode(0), m_event(nullptr), m_dataThreshold(0), m_logThreshold(0), m_skipData(false),
      m_skipLog(false), m_snapshot(false), m_appId(nullptr), m_oracleInstance(nullptr)
{}

// Delegates to the default constructor first, so every other field starts at zero or null; a phase
// passed as false is marked skipped.
RacResourceUtil::RacResourceUtil(const bool& dataPhase, const bool& logPhase, const bool& snapshot) : RacResourceUtil()
{
    m_skipData = !dataPhase;
    m_skipLog = !logPhase;
    m_snapshot = snapshot;
}

RacResourceUtil::~RacResourceUtil()
{
    // Only a registered job control is told. A failure is only logged, because a destructor has no
    // way to report it.
    if (m_jobControl && !m_jobControl->finishedWorkWithoutExit(c_finishedWorkWaitMs))
        ORA_DEBUG(Ev(), "RacResourceUtil::~RacResourceUtil", "Error in unregistering job control for the job ");
}

// Out of line: the header is installed, and its inline code may call only
// what the library exports.
EvEvent& RacResourceUtil::Ev() const { return racutil::Ev(m_event); }

void RacResourceUtil::SetParams(ApplicationId* appId, OracleInstance* oracleInstance)
{
    m_appId = appId;
    m_oracleInstance = oracleInstance;
}

int RacResourceUtil::Init(EvEvent* event, int64_t jobId, std::string jmToken, uint64_t jobMode, std::string vhHostName,
                          int32_t dataThreshold, int32_t logThreshold)
{
    m_event = event;
    m_jobId = jobId;
    m_jobMode = jobMode;
    // Kept for InitJobControl, which registers with this host name.
    m_vhHostName = std::move(vhHostName);
    m_dataThreshold = dataThreshold;
    m_logThreshold = logThreshold;
    return 0;
}

int RacResourceUtil::Init(EvEvent* event, int64_t jobId, uint64_t jobMode)
{
    m_event = event;
    m_jobId = jobId;
    m_jobMode = jobMode;
    // Thresholds reset to 0, which Allocate reads as no threshold, so a reused object drops
    // earlier discovery thresholds.
    m_dataThreshold = 0;
    m_logThreshold = 0;
    return 0;
}

int RacResourceUtil::InitJobControl(std::string token)
{
    const OperationFailures op("RacResourceUtil::InitJobControl", "int RacResourceUtil::InitJobControl(std::string)");
    // The nothrow new gives null instead of throwing, and that is reported as -1. A client whose
    // Init fails stays in m_jobControl, so the destructor still calls finishedWorkWithoutExit on
    // it.
    m_jobControl.reset(new (std::nothrow) KYJobCtrlClient(0));
    if (!m_jobControl) {
        ORA_ERROR(Ev(), op.Tag(), "new KYJobCtrlClient failed");
        return -1;
    }
    if (m_jobControl->Init(m_jobId, m_vhHostName.c_str(), c_jobControlFlags, c_jobControlPlatformType, false, false,
                           token.c_str(), nullptr, false) != 0) {
        ORA_ERROR(Ev(), op.Tag(), "KYJobCtrlClient::init failed");
        return -1;
    }
    return 0;
}

// False when no job control is registered.
bool RacResourceUtil::CheckQuitFlag() { return m_jobControl && m_jobControl->checkQuitFlag(); }
