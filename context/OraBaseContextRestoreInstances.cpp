/*
 * Settles which instance a restore writes to and whether it counts as a cross-instance restore.
 * FindRestoreInstances picks a candidate id from the table-restore auxiliary instance, the
 * duplicate target, the task's destination or the job's own instance. It then falls back to the
 * task and finally to a lookup by source instance name on the destination client, storing the
 * result in m_dstInstanceId; a snapshot clone returns before any of this. A PDB clone only checks
 * that the destination is a CDB, while jobs of the two app types tested later build m_dstInstance
 * when needed and run ApplyCrossInstanceRule. That rule reads task options through RuleOption,
 * compares instance names without regard to case and, for a cross restore, switches the job to
 * listing mode.
 */
#include "context/OraBaseContext.h"

#include <strings.h>

#include <string>

#include "appmgr/InstanceByName.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

namespace {

using namespace taskopt::restore;

// Log and failure text shared by both outcomes of the new-database-id option query.
const char* const c_nidOption =
    "Failed to get the option ORACLECROSSMACHINERSTOPTIONS_DO_NID_FOR_CROSS_MACHINE_RESTORE";
using ctxfail::c_instanceProperty;
using ctxfail::c_restoreOption;

// One failure builder shared by FindRestoreInstances, ApplyCrossInstanceRule and RuleOption, so
// all their failures carry the same signature.
const OperationFailures c_find("OraBaseContext::FindRestoreInstances",
                               "TAVError OraBaseContext::FindRestoreInstances()", c_restoreOption);

// An option of the cross-instance rule; -1 when the task does not hold it.
// A query that failed is a reported failure with the same text: skipping the
// rule on it would restore another database under the source's identity.
int32_t RuleOption(EvRstTask& task, uint32_t optionId, const char* failureLine, TAVError& failure)
{
    int32_t value = 0;
    const int answer = task.getIntOption(optionId, value, nullptr);
    // Every non-zero answer is logged, but only a negative one is a failure. Example: answer 1
    // returns -1 and leaves failure untouched, while answer -2 returns -1 and sets failure.
    if (answer != 0) {
        ORA_LOG(-1, c_find.Signature(), "%s", failureLine);
        // The first failure is kept; a later failed read only logs, so the caller sees the
        // earliest cause.
        if (answer < 0 && !failure.IsError())
            failure = c_find.Failure(ORA_MAKE_STRING("%s", failureLine));
        return -1;
    }
    return value;
}

}  // namespace

TAVError OraBaseContext::FindRestoreInstances()
{
    const unsigned long long mode = GetJobMode();
    if (mode & eJmTableRestore) {
        TAVError err = LoadTableRestoreProperties();
        if (err.IsError())
            return TAVError(err, false);
    }
    int32_t duplicate = 0;
    if (m_rstTask) {
        // Without a restore task, duplicate stays 0 and m_duplicate keeps whatever it already
        // held.
        if (TAVError e = c_find.Read(m_rstTask->getIntOption(c_optDuplicate, duplicate, nullptr), "duplicate");
            e.IsError())
            return e;
    }
    if (duplicate == 1)
        m_duplicate = true;

    unsigned long candidate = 0;
    // Candidate order: an auxiliary instance on another client wins, then the duplicate target,
    // then a snapshot clone, then the task's destination in a restore phase, and otherwise the
    // job's own instance.
    if (m_tableRestoreOptions && m_tableRestoreOptions->m_auxClientId != GetClientId()) {
        candidate = static_cast<unsigned long>(m_tableRestoreOptions->m_auxInstanceId);
    } else if (m_duplicate) {
        TAVError err = LoadDupTargetProperties(candidate);
        if (err.IsError())
            return TAVError(err, false);
    } else if (mode & eJmSnapClone) {
        TAVError err = LoadSnapCloneParameters();
        // A snapshot clone ends the search here, so m_dstInstanceId is left unchanged and the
        // loader's outcome is the result.
        return err.IsError() ? TAVError(err, false) : err;
    } else if (mode & (eJmCtrlRestorePhase | eJmDataRestorePhase)) {
        uint64_t dst = 0;
        if (m_rstTask) {
            if (TAVError e = c_find.Read(m_rstTask->getDestInstanceId(dst, nullptr), ctxfail::c_restoreTaskValue,
                                         "destination instance id");
                e.IsError())
                return e;
        }
        candidate = static_cast<unsigned long>(dst);
    } else {
        candidate = static_cast<unsigned long>(GetInstanceId());
    }

    const KYAppType appType = GetAppType();
    // The check records its outcome in m_dctmRestoreFailure instead of returning it, so that
    // member is tested right after the call.
    if ((mode & (eJmCtrlRestorePhase | eJmDataRestorePhase)) && appType == KY_APPTYPE_DOCUMENTUM) {
        CheckDctmRestoreInstances(candidate);
        if (m_dctmRestoreFailure.IsError())
            return TAVError(m_dctmRestoreFailure, false);
    }

    // A non-zero candidate is final. Zero asks the task again, starting from the current
    // m_dstInstanceId so that a missing task keeps it.
    if (candidate != 0) {
        m_dstInstanceId = static_cast<long>(candidate);
    } else {
        uint64_t dst = static_cast<uint64_t>(m_dstInstanceId);
        if (m_rstTask) {
            if (TAVError e = c_find.Read(m_rstTask->getDestInstanceId(dst, nullptr), ctxfail::c_restoreTaskValue,
                                         "destination instance id");
                e.IsError())
                return e;
        }
        m_dstInstanceId = static_cast<long>(dst);
    }
    if (m_dstInstanceId == 0) {
        // No instance named: the destination client's instance of the source's name.
        ORA_DEBUG(Ev(), c_find.Tag(), "No destination InstanceId in TaskMgr.");
        std::string name;
        // Without a source instance object, or when the name query fails, no destination can be
        // named and the restore fails.
        if (!m_instance || m_instance->getInstanceName(name, nullptr) != 0) {
            ORA_DEBUG(Ev(), c_find.Tag(), "tmpInstName = %s", name);
            return c_find.Failure(ORA_MAKE_STRING("Error getting instance name from Varnhub"));
        }
        ORA_DEBUG(Ev(), c_find.Tag(), "Got instanceName =%s", name);
        ORA_DEBUG_LVL(Ev(), c_find.Tag(), 6, "instance=%s clientId= %u appType=%d", name, GetClientId(), GetAppType());
        int64_t found = 0;
        InstanceByName lookup;
        // A lookup answer of zero or below counts as not found.
        if (lookup.getInstanceId(static_cast<unsigned long long>(m_dstClientId), GetAppType(), name, found, nullptr) <=
            0) {
            ORA_DEBUG(Ev(), c_find.Tag(), "Unable to get Instance Id for %s instance with clientId=%lu", name,
                      static_cast<unsigned long>(m_dstClientId));
            return c_find.Failure(
                ORA_MAKE_STRING("Error getting instance Id for selected instance name on destination client"));
        }
        m_dstInstanceId = static_cast<long>(found);
    }

    // A PDB clone skips the cross-instance rule and needs only a container destination; a failed
    // read returns before m_isCdb is changed.
    if (IsPDBClone()) {
        OracleInstance destination(m_dstInstanceId);
        bool cdb = m_isCdb;
        if (TAVError e = c_find.Read(destination.getCDBInstance(cdb, nullptr), c_instanceProperty, "getCDBInstance");
            e.IsError())
            return e;
        m_isCdb = cdb;
        if (!m_isCdb)
            return c_find.Unreported(
                ORA_MAKE_STRING("PDB Clone is not possible for non CDB. If the destination instance is a CDB,please do "
                                "a refresh once so that instance property is updated"));
        return TAVError::Success();
    }
    if (appType == KY_APPTYPE_ORACLE || appType == KY_APPTYPE_ORACLE_RAC) {
        // The destination object is built once, and only for an instance other than the job's own;
        // the rule returns before reading names when the two ids match.
        if (m_dstInstanceId != GetInstanceId() && !m_dstInstance)
            m_dstInstance.reset(new OracleInstance(m_dstInstanceId));
        TAVError err = ApplyCrossInstanceRule();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

TAVError OraBaseContext::ApplyCrossInstanceRule()
{
    // Without a restore task nothing can be read, and the restore stays one to its own instance.
    if (!m_rstTask)
        return TAVError::Success();
    TAVError failure = TAVError::Success();
    const int32_t restoreData = RuleOption(*m_rstTask, c_optRestoreData,
                                           "Failed to retrieve option ORACLEOPT_RESTORE_DATA from VH DB", failure);
    // Partial restore is read only when data is restored, and recover only when archive logs are
    // not; a skipped option counts as 0. Example: restoreData 0 gives partialRestore 0 without a
    // query.
    const int32_t partialRestore =
        restoreData == 1 ? RuleOption(*m_rstTask, c_optPartialRestore,
                                      "Failed to get the options ORACLEOPT_PARTIAL_RESTORE from VH DB", failure)
                         : 0;
    const int32_t archiveLog = RuleOption(*m_rstTask, c_optArchiveLog,
                                          "Failed to get the options ORACLERSTOPTION_ARCHIVE_LOG from VH DB", failure);
    const int32_t recover = archiveLog == 0
                                ? RuleOption(*m_rstTask, c_optRecover,
                                             "Failed to get the options ORACLERSTOPTION_RECOVER from VH DB", failure)
                                : 0;
    // A failed read of any of the four options ends the rule with an error.
    if (failure.IsError())
        return TAVError(failure, false);
    // Options the task does not hold: only logged, the restore stays one to its own instance.
    if (restoreData == -1 || partialRestore == -1 || archiveLog == -1 || recover == -1) {
        ORA_LOG(0, c_find.Signature(), "Skipping check for Cross-instance restore");
        return TAVError::Success();
    }
    // Cross-instance is considered only when recover is 1 (so archiveLog was 0), the restore is
    // not partial, not a duplicate, table or mirrorlane restore, and the destination id differs
    // from the source.
    if (partialRestore != 0 || recover != 1 || m_duplicate || (GetJobMode() & eJmTableRestore) ||
        IsMirrorlaneRestore() || m_dstInstanceId == GetInstanceId())
        return TAVError::Success();

    std::string source;
    std::string destination;
    // A missing instance object leaves its name empty, and the comparison below then works with
    // that empty name.
    if (m_instance) {
        if (TAVError e =
                c_find.Read(m_instance->getInstanceName(source, nullptr), c_instanceProperty, "getInstanceName");
            e.IsError())
            return e;
    }
    if (m_dstInstance) {
        if (TAVError e = c_find.Read(m_dstInstance->getInstanceName(destination, nullptr), c_instanceProperty,
                                     "getInstanceName");
            e.IsError())
            return e;
    }
    int32_t dataMasking = 0;
    if (TAVError e = c_find.Read(m_rstTask->getIntOption(c_optDataMasking, dataMasking, nullptr), "data masking");
        e.IsError())
        return e;
    // Names that differ only in case are the same instance. Example: PROD and prod give cross
    // false, and the new-database-id option decides instead.
    bool cross = strcasecmp(source.c_str(), destination.c_str()) != 0;
    if (!cross) {
        // Same-named instances still count as cross when the new-database-id flag comes back set.
        TAVError err = CheckNidChangeForCrossMachineRestore(cross);
        if (err.IsError())
            return TAVError(err, false);
    }
    // Data masking forces the cross path whatever the names are.
    if (dataMasking != 0)
        cross = true;
    if (!cross)
        return TAVError::Success();
    ORA_LOG(1, c_find.Signature(), "Cross Instance restore srcInstance [%s] Destination instance [%s]", source,
            destination);
    // A cross restore switches from listing objects to listing and drops the restore-option bit
    // that FetchRestoreOptions can set.
    SetCrossInstanceRestore(true);
    AddJobMode(eJmListing);
    RemoveJobMode(eJmListObjects);
    m_options &= ~static_cast<unsigned long>(eOptRestoreOption);
    return TAVError::Success();
}

bool OraBaseContext::IsNidChangeSetForCrossMachineRestore()
{
    bool nid = false;
    // A failed check counts as true, so a caller treats an option that could not be read as a
    // request for a new id.
    return CheckNidChangeForCrossMachineRestore(nid).IsError() || nid;
}

TAVError OraBaseContext::CheckNidChangeForCrossMachineRestore(bool& nid)
{
    const OperationFailures op("OraBaseContext::IsNidChangeSetForCrossMachineRestore",
                               "TAVError OraBaseContext::CheckNidChangeForCrossMachineRestore(bool&)");
    TAVError result = TAVError::Success();
    // A restore already marked cross-instance always gets a new database id, without reading the
    // option.
    if (IsCrossInstanceRestore()) {
        Priv().m_newDbIdForCrossMachine = true;
    } else {
        const int answer =
            m_rstTask ? m_rstTask->getBoolOption(c_optNidForCrossMachine, Priv().m_newDbIdForCrossMachine, nullptr) : 1;
        if (answer != 0)
            ORA_DEBUG(Ev(), op.Tag(), "%s", c_nidOption);
        // Not held: only logged, the database keeps its id. A failed query
        // is reported: a clone would run under the source's database id.
        if (answer < 0)
            result = op.Failure(ORA_MAKE_STRING("%s", c_nidOption));
    }
    // nid mirrors the stored flag in every case, including when result is a failure.
    nid = Priv().m_newDbIdForCrossMachine;
    return result;
}
