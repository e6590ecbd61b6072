#include "agent/OraAgentBase20.h"

#include <string>

#include "agent/SapPhaseReport.h"

namespace {

const char* const c_dirTag = "OraAgentBase20::SapCreateJobResultsDir";
const char* const c_startTag = "OraAgentBase20::SapStartPhase";
const char* const c_updateTag = "OraAgentBase20::SapUpdatePhase";
const char* const c_completeTag = "OraAgentBase20::SapCompletePhase";

typedef OraBaseContext C;

SapPhaseReport::Job JobOf(const OraBaseContext& ctx)
{
    SapPhaseReport::Job job;
    job.appType = ctx.GetAppType();
    job.runStatus = ctx.GetRunStatus();
    job.dataPhase = (ctx.GetJobMode() & C::eJmDataPhase) != 0;
    job.logsPhase = (ctx.GetJobMode() & C::eJmLogsPhase) != 0;
    job.jobId = ctx.GetJobId();
    return job;
}

}  // namespace

long long OraAgentBase20::SapCountLines(const char* path) { return SapPhaseReport::CountLines(path); }

std::string OraAgentBase20::SapCreateJobResultsDir()
{
    // A process serves one job: its first call names the directory for good.
    static std::string dir;
    static bool done = false;
    if (!done) {
        dir = SapPhaseReport::MakeResultsDir(m_context->GetFendralId(), m_context->GetJobId(), true, Ev(), c_dirTag);
        done = true;
    }
    return dir;
}

void OraAgentBase20::SapStartPhase(const char* path, bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    const SapPhaseReport report(JobOf(*m_context), Ev(), c_startTag);
    if (!report.Serves(restore))
        return;
    KYJobClient* client = GetJobObject();
    const long long expected = SapCountLines(path);
    report.Start(dir, restore, client, static_cast<uint64_t>(expected < 0 ? 0 : expected));
}

void OraAgentBase20::SapUpdatePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    const SapPhaseReport report(JobOf(*m_context), Ev(), c_updateTag);
    if (report.Serves(restore))
        report.Update(dir, restore, GetJobObject());
}

void OraAgentBase20::SapCompletePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    const SapPhaseReport report(JobOf(*m_context), Ev(), c_completeTag);
    if (report.Serves(restore))
        report.Complete(dir, restore, GetJobObject());
}
