/*
 * Turns a job's RAC nodes into per-node stream counts for a data or log backup phase. A Phase
 * table holds what differs between the phases: messages, stream getter and setter, emptiness test
 * and StreamAlloc field. This lets Allocate, AllocateInstancesOnDbRole and UpdateStoragePolicy
 * share one body for both phases. Allocate copies the nodes into the phase's working vector and
 * applies the Data Guard role rules, which end with the storage-policy update. It then drops nodes
 * without streams, sorts by priority, records each usable node's streams in m_streamAllocation and
 * checks the threshold. The role rules and the policy update read the same working vector, so it
 * must be filled before they run.
 */
#include "contexts/RacResourceUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "appmgr/ApplicationId.h"
#include "appmgr/ApplicationTypeOracle.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "contexts/KyOracleUtil.h"
#include "event/EvEvent.h"
#include "oracle/OraHelpers.h"

namespace {

// Used when every counted node lacks the data mover: it is a message argument in the log phase and
// is only logged in the data phase.
const char* const c_noDataMoverText =
    "Quayhost has not been installed in any of the RAC nodes. Therefore cannot continue with snap backup";
// Bit tested in a client's platform types to tell whether the data mover is installed there.
const uint64_t c_dataMoverPlatformType = 2;
const std::string c_primaryRole = "PRIMARY";
const char* const c_standbyMarker = "STANDBY";
const char* const c_standbyRole = "PHYSICAL STANDBY";
const char* const c_roleBasedBackupSetting = "Dataguard Client Rolebased backup";
// Scope and copy arguments for getArchiveGroup when it reads the subclient's current storage
// policy.
const int32_t c_currentGroupScope = 4;
const int32_t c_currentGroupCopy = 1;
const char* const c_streamSumTooLarge =
    "Streams of the RAC nodes for the %s phase add up to %lld, which a stream count cannot hold";

// What differs between the data and the log phase.
struct Phase {
    const char* name;  // "data" / "log", also a message argument
    const char* enterLine;
    const char* platformInfoFailure;  // with the client id
    const char* availableLine;        // with the total
    const char* belowThresholdLine;   // with the total and the threshold
    // Member pointers select the phase's getter and setter on a node and its field in StreamAlloc;
    // for c_logPhase, (node.*phase.streams)() calls GetLogStreamNumber.
    int32_t (KyOracleRacInstance::*streams)() const;
    void (KyOracleRacInstance::*setStreams)(int32_t);
    // Predicate for remove_if, taking the node by value.
    bool (*noStreams)(KyOracleRacInstance);
    int32_t StreamAlloc::*allocated;
};

const Phase c_dataPhase = {
    "data",
    "Allocate data instances...",
    "Failed to get the platform info from Varnhub database for client Id [%lu]",
    "Number of streams available for data backup: (%d) ",
    "Number of streams available(%d) for data backup is lesser than data threshold(%d)",
    &KyOracleRacInstance::GetDataStreamNumber,
    &KyOracleRacInstance::SetDataStreamNumber,
    IsDataStreamZero,
    &StreamAlloc::dataStreams,
};

const Phase c_logPhase = {
    "log",
    "Allocate log instances...",
    "Failed to get the platform info from Varnhub database for  client Id [%lu]",
    "Number of streams available for log backup: (%d) ",
    "Number of streams available(%d) for log backup is lesser than log threshold(%d)",
    &KyOracleRacInstance::GetLogStreamNumber,
    &KyOracleRacInstance::SetLogStreamNumber,
    IsLogStreamZero,
    &StreamAlloc::logStreams,
};

// False selects data and true selects log, matching the logPhase argument of every caller.
const Phase& PhaseOf(bool logPhase) { return logPhase ? c_logPhase : c_dataPhase; }

// A read that failed, as the allocation's failure: a Data Guard setting, a
// database role or a storage policy that could not be read would back up on
// other nodes or to another policy than the ones configured.
int Unread(EvMessageContainer& message, const char* record, const char* what)
{
    // Records a free-text message naming what could not be read, such as "Query of <record>
    // [getDatabaseRole] failed", and returns -1 for the caller to pass up.
    message.SetMessageID(RacResourceUtil::c_msgText, true);
    ORA_EVENT_ARGS(message, ORA_MAKE_STRING("Query of %s [%s] failed", record, what));
    return -1;
}

}  // namespace

int RacResourceUtil::AllocateDataInstances(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message)
{
    return Allocate(false, nodes, message);
}

int RacResourceUtil::AllocateLogInstances(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message)
{
    return Allocate(true, nodes, message);
}

int RacResourceUtil::Allocate(bool logPhase, const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message)
{
    const OperationFailures op(
        "RacResourceUtil::Allocate",
        "int RacResourceUtil::Allocate(bool, const std::vector<KyOracleRacInstance>&, EvMessageContainer&)");
    const Phase& phase = PhaseOf(logPhase);
    // working aliases the member vector, so the role rules, which read the member, see the copy
    // made below.
    std::vector<KyOracleRacInstance>& working = logPhase ? m_logInstances : m_dataInstances;
    const int32_t threshold = logPhase ? m_logThreshold : m_dataThreshold;
    KyOracleUtil util(m_event);

    ORA_DEBUG(Ev(), op.Tag(), "%s", phase.enterLine);
    // Added up in 64 bits: each node's count is a signed 32-bit value, their
    // sum need not be.
    int64_t sum = 0;
    int result = 0;
    // Replaces any earlier nodes of this phase; m_streamAllocation is not cleared and keeps its
    // entries.
    working = nodes;
    // The role rules may zero some nodes' streams, and the removal below then drops those nodes; a
    // failed read stops the allocation.
    if (AllocateInstancesOnDbRole(logPhase, message) != 0)
        return -1;
    working.erase(std::remove_if(working.begin(), working.end(), phase.noStreams), working.end());
    if (logPhase)
        std::sort(working.begin(), working.end(), KyOracleRacInstance::CompareLogPriority());
    else
        std::sort(working.begin(), working.end(), KyOracleRacInstance::CompareDataPriority());

    // Outside the data phase a snapshot job's log backup runs on the data mover too.
    const bool checkDataMover = logPhase ? (m_snapshot && m_skipData) : m_snapshot;
    size_t skipped = 0;
    for (KyOracleRacInstance& node : working) {
        const OracleRacInstanceInfo& info = node.GetOracleInstanceInfo(false);
        const int32_t streams = (node.*phase.streams)();
        const OracleRACInstaneStatus status = RacInstanceStatusOf(info);
        // A node that cannot back up is skipped and logged only if it had streams; a node with
        // zero streams is skipped silently.
        if (!util.CanInstanceBackup(status) || streams == 0) {
            if (streams != 0)
                ORA_DEBUG(Ev(), op.Tag(), "Oracle RAC Instance: %s is in %s mode, Can't be added for backup",
                          info.m_instanceName, util.GetStatusString(status).c_str());
            continue;
        }
        if (checkDataMover) {
            uint64_t types = 0;
            // Failing to read the platform types fails the whole allocation, with the node's name
            // and the phase's text.
            if (KYClient(info.m_clientId).getORdPlatformTypes(types, false, nullptr, nullptr) != 0) {
                char text[128];
                std::snprintf(text, sizeof text, phase.platformInfoFailure, info.m_clientId);
                message.SetMessageID(c_msgNodeFailure, true);
                ORA_EVENT_ARGS(message, info.m_instanceName, text);
                return -1;
            }
            if (!(types & c_dataMoverPlatformType)) {
                ORA_ERROR(Ev(), op.Tag(), "Quayhost is not installed for instance id: %lu, client id: %lu",
                          info.m_instanceId, info.m_clientId);
                // skipped counts only nodes without the data mover and fails once it equals the
                // node count. With three nodes, one ineligible by status and two without the data
                // mover, skipped reaches 2 of 3 and allocation goes on.
                if (++skipped == working.size()) {
                    if (logPhase) {
                        message.SetMessageID(c_msgNodeFailure, true);
                        ORA_EVENT_ARGS(message, info.m_instanceName, c_noDataMoverText);
                    } else {
                        message.SetMessageID(c_msgNoDataMover, true);
                        ORA_ERROR(Ev(), op.Tag(), "%s", c_noDataMoverText);
                    }
                    return -1;
                }
                continue;
            }
        }
        // Checked after each node: two nodes of INT32_MAX streams reach 4294967294 on the second
        // and fail there.
        sum += streams;
        if (sum > INT32_MAX || sum < INT32_MIN) {
            message.SetMessageID(c_msgText, true);
            ORA_EVENT_ARGS(message, ORA_MAKE_STRING(c_streamSumTooLarge, phase.name, static_cast<long long>(sum)));
            return -1;
        }
        ClientInstanceId key;
        key.instanceId = info.m_instanceId;
        key.clientId = info.m_clientId;
        // operator[] creates the node's entry on first use; the other phase's field in an existing
        // entry is kept.
        m_streamAllocation[key].*phase.allocated = streams;
        ORA_DEBUG(Ev(), op.Tag(), "Adding instance id: %lu, client id: %lu, stream : %d", info.m_instanceId,
                  info.m_clientId, streams);
    }

    // The cast is exact, because the loop kept sum within the int32 range.
    const int32_t total = static_cast<int32_t>(sum);
    // A threshold of 0 or less means none. A snapshot job logs the total but is never held to the
    // threshold. With threshold 4 and total 3 the result is -1, yet the allocation stays in
    // m_streamAllocation.
    if (threshold > 0) {
        ORA_DEBUG(Ev(), op.Tag(), phase.availableLine, total);
        if (!m_snapshot && total < threshold) {
            message.SetMessageID(c_msgBelowThreshold, true);
            ORA_EVENT_ARGS(message, total, phase.name, threshold);
            ORA_DEBUG(Ev(), op.Tag(), phase.belowThresholdLine, total, threshold);
            result = -1;
        }
    }
    return result;
}

int RacResourceUtil::AllocateInstancesOnDbRole(bool logPhase, EvMessageContainer& message)
{
    const OperationFailures op("RacResourceUtil::AllocateInstancesOnDbRole",
                               "int RacResourceUtil::AllocateInstancesOnDbRole(bool, EvMessageContainer&)");
    // With backup on standby off, both the role rules and the storage-policy update are skipped.
    if (GetOraRunBackupOnStandby() == 0)
        return 0;
    const Phase& phase = PhaseOf(logPhase);
    std::vector<KyOracleRacInstance>& working = logPhase ? m_logInstances : m_dataInstances;
    KyOracleUtil util(m_event);

    std::string setting;
    // Without an instance the setting stays empty, so only differing node roles can mark the roles
    // as mixed.
    if (m_oracleInstance) {
        if (PropertyQueryFailed(m_oracleInstance->getDataGuardBackupSetting(setting, nullptr)))
            return Unread(message, ctxfail::c_instanceProperty, "getDataGuardBackupSetting");
    } else
        ORA_DEBUG(Ev(), op.Tag(), "No Oracle instance given: its Data Guard settings are neither read nor updated");
    // A Data Guard setting that is already stored counts as mixed roles.
    bool mixedRoles = !setting.empty();
    const bool runOnPrimary = (logPhase ? GetOraRunLogBackupOnPrimary() : GetOraRunDataBackupOnPrimary()) != 0;

    int counted = 0;
    std::string firstRole;
    // Counts nodes with streams and compares each role with the first nonempty one. Empty roles
    // never differ, and the loop stops at the first difference: PRIMARY then PHYSICAL STANDBY
    // gives counted 2 and mixed roles.
    for (const KyOracleRacInstance& node : working) {
        if ((node.*phase.streams)() == 0)
            continue;
        ++counted;
        const std::string role = node.GetDbRole();
        if (firstRole.empty()) {
            firstRole = role;
        } else if (!role.empty() && role != firstRole) {
            ORA_DEBUG(Ev(), op.Tag(),
                      "Mixed Database instance Role: Current Instance Role:%s, Previous Instance Role: %s", role,
                      firstRole);
            mixedRoles = true;
            break;
        }
    }

    // Needs more than one counted node, so a single node with a stored setting is left unchanged.
    if (mixedRoles && counted > 1) {
        if (m_oracleInstance) {
            // The role-based setting is stored only when none exists; the results of these writes
            // are not checked.
            if (setting.empty())
                m_oracleInstance->setDataGuardBackupSetting(c_roleBasedBackupSetting, nullptr);
            // When backup is not on the primary, the instance's role becomes physical standby
            // unless it already contains STANDBY.
            if (!runOnPrimary) {
                std::string dbRole;
                if (PropertyQueryFailed(m_oracleInstance->getDatabaseRole(dbRole, nullptr)))
                    return Unread(message, ctxfail::c_instanceProperty, "getDatabaseRole");
                if (dbRole.find(c_standbyMarker) == std::string::npos)
                    m_oracleInstance->setDatabaseRole(c_standbyRole, nullptr);
            }
        }
        for (KyOracleRacInstance& node : working) {
            const OracleRacInstanceInfo& info = node.GetOracleInstanceInfo(false);
            const bool primary = node.GetDbRole() == c_primaryRole;
            // On primary, only open primary nodes keep their streams. Otherwise only primary nodes
            // are zeroed, and the other nodes keep their streams whatever their status.
            if (runOnPrimary) {
                if (!util.IsInstanceOpen(RacInstanceStatusOf(info)) || !primary)
                    (node.*phase.setStreams)(0);
            } else if (primary) {
                (node.*phase.setStreams)(0);
                ORA_DEBUG(Ev(), op.Tag(), "Unselect instance for Backup instance: %s, client : %s", info.m_instanceName,
                          node.GetClientName());
            }
        }
    }
    // Runs for every call that gets past the standby check, whether or not the roles were mixed.
    return UpdateStoragePolicy(logPhase, message);
}

int RacResourceUtil::UpdateStoragePolicy(bool logPhase, EvMessageContainer& message)
{
    const OperationFailures op("RacResourceUtil::UpdateStoragePolicy",
                               "int RacResourceUtil::UpdateStoragePolicy(bool, EvMessageContainer&)");
    const Phase& phase = PhaseOf(logPhase);
    std::vector<KyOracleRacInstance>& working = logPhase ? m_logInstances : m_dataInstances;
    KyOracleUtil util(m_event);

    uint64_t clientId = 0;
    // The policy is read for the first node that has streams and can back up; if there is none,
    // clientId stays 0 and the query runs for client 0.
    for (KyOracleRacInstance& node : working) {
        const OracleRacInstanceInfo& info = node.GetOracleInstanceInfo(false);
        if ((node.*phase.streams)() != 0 && util.CanInstanceBackup(RacInstanceStatusOf(info))) {
            clientId = info.m_clientId;
            break;
        }
    }

    const ApplicationTypeOracle application(clientId, KY_APPTYPE_ORACLE);
    int32_t policy = 0;
    const int read = logPhase ? application.getLogStoragePolicy(policy) : application.getDataStoragePolicy(policy);
    if (read != 0) {
        ORA_DEBUG(Ev(), op.Tag(),
                  logPhase ? "Failed to get property(logs SP). errorCode=[%d]"
                           : "Failed to get property(data SP). errorCode=[%d]",
                  read);
        // The query answers alike for a client without a policy of its own,
        // which keeps the subclient's: only logged.
        return 0;
    }
    // Only a real policy replaces the subclient's, and only through its application id.
    if (policy <= 1 || !m_appId)
        return 0;
    uint64_t current = 0;
    const int got = m_appId->getArchiveGroup(c_currentGroupScope, c_currentGroupCopy,
                                             logPhase ? KY_INDEX_ARCHIVE_GROUP : KY_DATA_ARCHIVE_GROUP, current);
    if (got != 0) {
        ORA_DEBUG(Ev(), op.Tag(),
                  logPhase ? "appId->getArchiveGroup(LOG) failed: ret=%d"
                           : "appId->getArchiveGroup(DATA) failed: ret=%d",
                  got);
        // Answered alike for a subclient without one: only logged, the
        // subclient keeps the policy it has.
        return 0;
    }
    // An unchanged policy writes nothing and raises no event.
    if (current == static_cast<uint64_t>(policy))
        return 0;
    ORA_DEBUG(Ev(), op.Tag(),
              logPhase ? "Changing Log SP from [%lu] to SP=[%d]" : "Changing Data SP from [%lu] to SP=[%d]", current,
              policy);
    // The log phase writes through setIndexArchiveGroup; the data phase writes through
    // setArchiveGroup with the data group.
    const int set =
        logPhase ? m_appId->setIndexArchiveGroup(policy) : m_appId->setArchiveGroup(KY_DATA_ARCHIVE_GROUP, policy);
    if (set != 0) {
        ORA_DEBUG(Ev(), op.Tag(),
                  logPhase ? "appId->setArchiveGroup(LOG) failed: ret=[%d]"
                           : "appId->setArchiveGroup(DATA) failed: ret=[%d]",
                  set);
        // A failed write is only logged; the allocation goes on with the old policy and no event.
        return 0;
    }
    // Raised only after a successful change.
    Ev().InfoEvent(logPhase ? c_eventLogPolicyChanged : c_eventDataPolicyChanged, 0, 0);
    return 0;
}
