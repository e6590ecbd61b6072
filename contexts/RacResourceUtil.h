#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/EvMessageContainer.h"
#include "common/OraExport.h"
#include "common/PendingReason.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/RacUtil.h"

class ApplicationId;
class EvEvent;
class KYJobCtrlClient;
class OracleInstance;

// Decides how many streams each RAC node gives a backup phase and exchanges
// these numbers with the Varnhub server. Per phase it applies the Data Guard
// role rules, keeps the nodes that have streams and can back up (and, for a
// snapshot, have the data-mover software), orders them by priority and
// collects their streams per node; DoReservation sends the result and
// LoadReservation reads back what the job manager granted.
// Operations answer 0 or -1; a failure leaves its message in the caller's
// container.
class ORA_EXPORT RacResourceUtil {
public:
    typedef std::map<ClientInstanceId, StreamAlloc, ClientInstanceIdCompare> StreamAllocation;

    // Messages a failure leaves in the caller's container.
    static constexpr int32_t c_msgNodeFailure = 0x12000017;           // instance name, text
    static constexpr int32_t c_msgBelowThreshold = 0x12000019;        // total, "data"/"log", threshold
    static constexpr int32_t c_msgNoGrant = 0x1200001B;               // no arguments
    static constexpr int32_t c_msgText = pendingreason::c_textEvent;  // a free text
    static constexpr int32_t c_msgNoDataMover = 0x1200007C;           // no arguments
    // Events of a storage policy that changed since the job's last phase.
    static constexpr int32_t c_eventDataPolicyChanged = 0x120000BB;
    static constexpr int32_t c_eventLogPolicyChanged = 0x120000BC;

    RacResourceUtil();
    // The phases the job is in; a phase not given is not allocated.
    RacResourceUtil(const bool& dataPhase, const bool& logPhase, const bool& snapshot);
    ~RacResourceUtil();
    RacResourceUtil(const RacResourceUtil&) = delete;
    RacResourceUtil& operator=(const RacResourceUtil&) = delete;

    // The subclient's application id and the job's Oracle instance, which the
    // role rules read and update; either may be null. Not owned.
    void SetParams(ApplicationId* appId, OracleInstance* oracleInstance);
    // A discovery run: thresholds are the least totals each phase must reach
    // (0 or less: none). The token is not kept.
    int Init(EvEvent* event, int64_t jobId, std::string jmToken, uint64_t jobMode, std::string vhHostName,
             int32_t dataThreshold, int32_t logThreshold);
    // A backup: no thresholds.
    int Init(EvEvent* event, int64_t jobId, uint64_t jobMode);

    // Registers the job with the job manager's job control.
    int InitJobControl(std::string token);
    bool CheckQuitFlag();

    int AllocateDataInstances(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message);
    int AllocateLogInstances(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message);
    // The Data Guard role rules on the phase's working copy (false data, true log).
    // -1, with what could not be read in `message`, when a read failed.
    int AllocateInstancesOnDbRole(bool logPhase, EvMessageContainer& message);
    int UpdateStoragePolicy(bool logPhase, EvMessageContainer& message);

    // Allocates the job's phases and sends the streams per node.
    int DoReservation(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message, const bool& preview);
    // Appends the granted node instance ids and stream counts of the job's
    // phase; a grant whose counts add up to more than the job's 32-bit stream
    // count holds is refused whole.
    int LoadReservation(std::vector<uint64_t>& instanceIds, std::vector<uint64_t>& streams, EvMessageContainer& message,
                        const bool& preview);

    // Read-only views for callers and tests.
    const StreamAllocation& GetStreamAllocation() const { return m_streamAllocation; }
    const std::vector<KyOracleRacInstance>& GetDataInstances() const { return m_dataInstances; }
    const std::vector<KyOracleRacInstance>& GetLogInstances() const { return m_logInstances; }

private:
    int Allocate(bool logPhase, const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message);
    EvEvent& Ev() const;

    int64_t m_jobId;
    uint64_t m_jobMode;
    std::unique_ptr<KYJobCtrlClient> m_jobControl;
    EvEvent* m_event;  // not owned
    int32_t m_dataThreshold;
    int32_t m_logThreshold;
    std::vector<KyOracleRacInstance> m_dataInstances;
    std::vector<KyOracleRacInstance> m_logInstances;
    bool m_skipData;
    bool m_skipLog;
    std::string m_vhHostName;
    StreamAllocation m_streamAllocation;
    bool m_snapshot;
    ApplicationId* m_appId;            // not owned
    OracleInstance* m_oracleInstance;  // not owned
};
