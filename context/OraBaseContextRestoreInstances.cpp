#include "context/OraBaseContext.h"

#include <strings.h>

#include <string>

#include "appmgr/InstanceByName.h"
#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "context/ContextLog.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

namespace {

const char* const c_tag = "OraBaseContext::FindRestoreInstances";
const char* const c_sig = "TAVError OraBaseContext::FindRestoreInstances()";
const char* const c_op = "FindRestoreInstances";

const uint32_t c_optDuplicate = 0x54ad82d6;
const uint32_t c_optRestoreData = 0x5389e3b7;     // ORACLEOPT_RESTORE_DATA
const uint32_t c_optPartialRestore = 0x262c290e;  // ORACLEOPT_PARTIAL_RESTORE
const uint32_t c_optArchiveLog = 0x0c584ee3;      // ORACLERSTOPTION_ARCHIVE_LOG
const uint32_t c_optRecover = 0x08f4d943;         // ORACLERSTOPTION_RECOVER
const uint32_t c_optDataMasking = 0x31b1d284;
const uint32_t c_optNidForCrossMachine = 0x7399ef9a;

// An option of the cross-instance rule; -1 when it could not be read.
int32_t RuleOption(EvRstTask& task, uint32_t optionId, const char* failureLine)
{
    int32_t value = 0;
    if (task.getIntOption(optionId, value, nullptr) != 0) {
        ctxlog::Writer(-1, c_sig, __LINE__, "%s", failureLine);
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
    if (m_rstTask)
        m_rstTask->getIntOption(c_optDuplicate, duplicate, nullptr);
    if (duplicate == 1)
        m_duplicate = true;

    unsigned long candidate = 0;
    if (m_tableRestoreOptions && m_tableRestoreOptions->m_auxClientId != GetClientId()) {
        candidate = static_cast<unsigned long>(m_tableRestoreOptions->m_auxInstanceId);
    } else if (m_duplicate) {
        TAVError err = LoadDupTargetProperties(candidate);
        if (err.IsError())
            return TAVError(err, false);
    } else if (mode & eJmSnapClone) {
        TAVError err = LoadSnapCloneParameters();
        return err.IsError() ? TAVError(err, false) : err;
    } else if (mode & (eJmCtrlRestorePhase | eJmDataRestorePhase)) {
        uint64_t dst = 0;
        if (m_rstTask)
            m_rstTask->getDestInstanceId(dst, nullptr);
        candidate = static_cast<unsigned long>(dst);
    } else {
        candidate = static_cast<unsigned long>(GetInstanceId());
    }

    const KYAppType appType = GetAppType();
    if ((mode & (eJmCtrlRestorePhase | eJmDataRestorePhase)) && appType == KY_APPTYPE_DOCUMENTUM)
        CheckDctmRestoreInstances(candidate);

    if (candidate != 0) {
        m_dstInstanceId = static_cast<long>(candidate);
    } else {
        uint64_t dst = static_cast<uint64_t>(m_dstInstanceId);
        if (m_rstTask)
            m_rstTask->getDestInstanceId(dst, nullptr);
        m_dstInstanceId = static_cast<long>(dst);
    }
    if (m_dstInstanceId == 0) {
        // No instance named: the destination client's instance of the source's name.
        Ev().Debug(c_tag, "No destination InstanceId in TaskMgr.");
        std::string name;
        if (!m_instance || m_instance->getInstanceName(name, nullptr) != 0) {
            Ev().Debug(c_tag, "tmpInstName = %s", name.c_str());
            return ctxfail::Text(true, c_op, c_sig, __LINE__, MakeString("Error getting instance name from Varnhub"));
        }
        Ev().Debug(c_tag, "Got instanceName =%s", name.c_str());
        Ev().DebugLvl(c_tag, 6, "instance=%s clientId= %u appType=%d", name.c_str(), GetClientId(), GetAppType());
        int64_t found = 0;
        InstanceByName lookup;
        if (lookup.getInstanceId(static_cast<unsigned long long>(m_dstClientId), GetAppType(), name, found, nullptr) <=
            0) {
            Ev().Debug(c_tag, "Unable to get Instance Id for %s instance with clientId=%lu", name.c_str(),
                       static_cast<unsigned long>(m_dstClientId));
            return ctxfail::Text(
                true, c_op, c_sig, __LINE__,
                MakeString("Error getting instance Id for selected instance name on destination client"));
        }
        m_dstInstanceId = static_cast<long>(found);
    }

    if (IsPDBClone()) {
        OracleInstance destination(m_dstInstanceId);
        destination.getCDBInstance(m_isCdb, nullptr);
        if (!m_isCdb)
            return ctxfail::Text(
                false, c_op, c_sig, __LINE__,
                MakeString("PDB Clone is not possible for non CDB. If the destination instance is a CDB,please do "
                           "a refresh once so that instance property is updated"));
        return TAVError::Success();
    }
    if (appType == KY_APPTYPE_ORACLE || appType == KY_APPTYPE_ORACLE_RAC) {
        if (m_dstInstanceId != GetInstanceId() && !m_dstInstance)
            m_dstInstance.reset(new OracleInstance(m_dstInstanceId));
        ApplyCrossInstanceRule();
    }
    return TAVError::Success();
}

void OraBaseContext::ApplyCrossInstanceRule()
{
    if (!m_rstTask)
        return;
    const int32_t restoreData =
        RuleOption(*m_rstTask, c_optRestoreData, "Failed to retrieve option ORACLEOPT_RESTORE_DATA from VH DB");
    const int32_t partialRestore = restoreData == 1
                                       ? RuleOption(*m_rstTask, c_optPartialRestore,
                                                    "Failed to get the options ORACLEOPT_PARTIAL_RESTORE from VH DB")
                                       : 0;
    const int32_t archiveLog =
        RuleOption(*m_rstTask, c_optArchiveLog, "Failed to get the options ORACLERSTOPTION_ARCHIVE_LOG from VH DB");
    const int32_t recover = archiveLog == 0 ? RuleOption(*m_rstTask, c_optRecover,
                                                         "Failed to get the options ORACLERSTOPTION_RECOVER from VH DB")
                                            : 0;
    if (restoreData == -1 || partialRestore == -1 || archiveLog == -1 || recover == -1) {
        ctxlog::Writer(0, c_sig, __LINE__, "Skipping check for Cross-instance restore");
        return;
    }
    if (partialRestore != 0 || recover != 1 || m_duplicate || (GetJobMode() & eJmTableRestore) ||
        IsMirrorlaneRestore() || m_dstInstanceId == GetInstanceId())
        return;

    std::string source;
    std::string destination;
    if (m_instance)
        m_instance->getInstanceName(source, nullptr);
    if (m_dstInstance)
        m_dstInstance->getInstanceName(destination, nullptr);
    int32_t dataMasking = 0;
    m_rstTask->getIntOption(c_optDataMasking, dataMasking, nullptr);
    bool cross = strcasecmp(source.c_str(), destination.c_str()) != 0;
    if (!cross)
        cross = IsNidChangeSetForCrossMachineRestore();
    if (dataMasking != 0)
        cross = true;
    if (!cross)
        return;
    ctxlog::Writer(1, c_sig, __LINE__, "Cross Instance restore srcInstance [%s] Destination instance [%s]",
                   source.c_str(), destination.c_str());
    SetCrossInstanceRestore(true);
    AddJobMode(eJmListing);
    RemoveJobMode(eJmListObjects);
    m_options &= ~static_cast<unsigned long>(eOptRestoreOption);
}

bool OraBaseContext::IsNidChangeSetForCrossMachineRestore()
{
    if (IsCrossInstanceRestore()) {
        Priv().m_newDbIdForCrossMachine = true;
    } else if (!m_rstTask ||
               m_rstTask->getBoolOption(c_optNidForCrossMachine, Priv().m_newDbIdForCrossMachine, nullptr) != 0) {
        Ev().Debug("OraBaseContext::IsNidChangeSetForCrossMachineRestore",
                   "Failed to get the option ORACLECROSSMACHINERSTOPTIONS_DO_NID_FOR_CROSS_MACHINE_RESTORE");
    }
    return Priv().m_newDbIdForCrossMachine;
}
