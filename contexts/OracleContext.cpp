/*
 * Implements the single-instance Oracle context's preparation and stream counts. PrepareContext
 * runs the base preparation, then the backup or restore branch chosen by job mode, and fills the
 * command line last. The backup branch fetches the backup streams; the restore branch does nothing
 * at this level. Data and log totals come from the subclient and fail without a positive count,
 * while the restore stream count falls back to one. LoadInstance decides which instance
 * LoadInstanceProp reads.
 */
#include "contexts/OracleContext.h"

#include "appmgr/OracleBackpack.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

namespace {

const char* const c_unit = "OracleContext";
using namespace taskopt::restore;

}  // namespace

OracleContext::OracleContext() = default;

OracleContext::~OracleContext() = default;

TAVError OracleContext::Initialize(ContextInitType_t initType) { return OraBaseContext::Initialize(initType); }

TAVError OracleContext::PrepareContext()
{
    TAVError err = PrepareBaseContext();
    if (err.IsError())
        return TAVError(err, false);
    // Only the eJmRestore bit selects the restore branch; any other job mode takes the backup
    // branch.
    err = (GetJobMode() & eJmRestore) ? PrepareOracleContextForRestore() : PrepareOracleContextForBackup();
    if (err.IsError())
        return TAVError(err, false);
    // The command line is only offered to the agent's own processes; a job
    // runs without it.
    FillCommandLineArgs();
    return TAVError::Success();
}

TAVError OracleContext::PrepareOracleContextForBackup() { return GetBackupStreams(); }

TAVError OracleContext::PrepareOracleContextForRestore() { return TAVError::Success(); }

TAVError OracleContext::GetRestoreStreams()
{
    // A count the task does not hold means one stream; one whose query failed
    // is no count at all.
    const OperationFailures op("OracleContext::GetRestoreStreams",
                               "virtual TAVError OracleContext::GetRestoreStreams()", ctxfail::c_restoreOption, c_unit);
    int32_t streams = 0;
    if (m_rstTask) {
        // A failed option query stops here with the restore-option failure, and the stream count
        // is not set.
        if (TAVError e = op.Read(m_rstTask->getIntOption(c_optRestoreStreams, streams), "restore streams"); e.IsError())
            return e;
    }
    // With no restore task the count stays 0. For example, 0 or -3 becomes 1 stream, while 4 stays
    // 4.
    if (streams <= 0)
        streams = 1;
    SetStreams(streams);
    ORA_DEBUG(Ev(), op.Tag(), "restore streams:%d", streams);
    return TAVError::Success();
}

std::string OracleContext::GetObjectListToBrowse() { return c_objListBrowseOnly; }

TAVError OracleContext::GetTotalDataStreams(int& streams)
{
    const OperationFailures op("OracleContext::GetTotalDataStreams",
                               "virtual TAVError OracleContext::GetTotalDataStreams(int&)", nullptr, c_unit);
    // With no subclient, streams keeps the value the caller passed in, so the check below judges
    // that value.
    if (OracleBackpack* subclient = GetOracleBackpack())
        subclient->getDataBackupStreams(streams);
    // For example, a subclient count of 0 fails the call, and the caller's variable is left at 0.
    if (streams <= 0)
        return op.Failure(ORA_MAKE_STRING("Failed to get backup streams from Sub-client properties"));
    return TAVError::Success();
}

TAVError OracleContext::GetTotalLogStreams(int& streams)
{
    const OperationFailures op("OracleContext::GetTotalLogStreams",
                               "virtual TAVError OracleContext::GetTotalLogStreams(int&)", nullptr, c_unit);
    if (OracleBackpack* subclient = GetOracleBackpack())
        subclient->getLogBackupStreams(streams);
    if (streams <= 0)
        return op.Failure(ORA_MAKE_STRING("Failed to get log backup streams from Sub-client properties"));
    return TAVError::Success();
}

TAVError OracleContext::LoadInstance()
{
    // A restore reads the destination instance by its id. Any other job passes 0, which makes
    // LoadInstanceProp use the context's own instance object.
    const unsigned long long instanceId =
        (GetJobMode() & eJmRestore) ? static_cast<unsigned long long>(m_dstInstanceId) : 0ULL;
    return LoadInstanceProp(instanceId);
}

TAVError OracleContext::LoadInstPropsForOracleDerivedAgents(OracleInstance* instance)
{
    (void)instance;
    return TAVError::Success();
}
