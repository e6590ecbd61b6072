// The staging path a table-level restore takes from its task, read where
// the auxiliary instance is loaded (OraBaseContext::LoadAuxiliaryInstance).
// The input's first line holds options ('u' leaves the option unset, 'f'
// fails the task's reading of it); the rest is the path as it is. Whatever
// it holds, the restore keeps it exactly when it is not empty, fits its
// buffer and is confined (absolute, no ".." component, no control
// character), and then whole; refused or unread, none is kept.
#include <cstring>
#include <string>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "context/TableRestoreOptions.h"
#include "host/files/NamedPath.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;
typedef OraBaseContext C;

const size_t c_maxInput = 8 * 1024;
const long long c_jobId = 1234;
const int64_t c_instanceId = 7;
const uint64_t c_clientId = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareAgentFoldersOnce();
    if (size > c_maxInput)
        return 0;
    std::string options;
    std::string path;
    fuzz::SplitFirstLine(data, size, options, path);
    const bool unset = options.find('u') != std::string::npos;
    const bool fail = options.find('f') != std::string::npos;

    fuzz::ResetSimulation();
    // A wallet needs no connect user: the staging path is the first value refused.
    sim::SimInstance& record = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "ORCL");
    record.Set("walletAuthentication", "1");
    record.Set("oracleVersion", "19.3.0.0");
    sim::JobManager().SetOption(c_jobId, taskopt::restore::c_optNoCatalog, int64_t{1});
    if (!unset)
        sim::JobManager().SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, path);
    if (fail)
        sim::Simulation::Get().FailIfReached(sim::call::EvRstTask::getStringOption);

    fuzz::FuzzContext ctx;
    ctx.SetJobId(c_jobId);
    ctx.SetAppType(KY_APPTYPE_ORACLE);
    ctx.SetJobMode(C::eJmRestore | C::eJmDataRestorePhase | C::eJmTableRestore);
    ctx.SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    ctx.SetInstanceId(c_instanceId);
    ctx.CreateInstanceObject();
    const bool loaded = !ctx.LoadAuxiliaryInstance().IsError();
    const TableRestoreOptions* restore = ctx.GetTableRestoreOptions();
    Check(restore != nullptr);
    const size_t room = sizeof(restore->m_stagingPath);
    Check(strnlen(restore->m_stagingPath, room) < room);
    const std::string kept(restore->m_stagingPath);

    std::string refusal;
    const std::string given = unset ? std::string() : path;
    const bool reached = !fail || sim::Simulation::Get().Count(sim::call::EvRstTask::getStringOption) == 0;
    const bool taken = reached && !given.empty() && given.size() < room && NamedPath::IsConfined(given, refusal);
    Check(kept == (taken ? given : std::string()));
    if (!taken)
        Check(!loaded);
    return 0;
}
