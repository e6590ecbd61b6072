#include "agent/OraAgentBase20.h"

#include <string>

#include "agentshared/SapPhaseReport.h"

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

// Made while the library loads, before any thread can fork: as a static of
// its function it would be made at the first call, and a child forked while
// another thread made it would wait for it forever.
SapPhaseReport::ResultsDir g_resultsDir;

}  // namespace

long long OraAgentBase20::SapCountLines(const char* path) { return SapPhaseReport::CountLines(path); }

std::string OraAgentBase20::SapCreateJobResultsDir()
{
    return g_resultsDir.Get(m_context->GetFendralId(), m_context->GetJobId(), true, Ev(), c_dirTag);
}

void OraAgentBase20::SapStartPhase(const char* path, bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*m_context), Ev(), c_startTag).Start(dir, restore, GetJobObject(), [&] {
        return SapCountLines(path);
    });
}

void OraAgentBase20::SapUpdatePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*m_context), Ev(), c_updateTag).Update(dir, restore, GetJobObject());
}

void OraAgentBase20::SapCompletePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*m_context), Ev(), c_completeTag).Complete(dir, restore, GetJobObject());
}
