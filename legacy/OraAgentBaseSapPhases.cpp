#include "legacy/OraAgentBase.h"

#include <cstdint>
#include <string>

#include "agentshared/SapPhaseReport.h"
#include "job/OraJobObject.h"

namespace {

const char* const c_dirTag = "OraAgentBase::SapCreateJobResultsDir";
const char* const c_startTag = "OraAgentBase::SapStartPhase";
const char* const c_updateTag = "OraAgentBase::SapUpdatePhase";
const char* const c_completeTag = "OraAgentBase::SapCompletePhase";

SapPhaseReport::Job JobOf(const OraAgentBase& agent)
{
    SapPhaseReport::Job job;
    job.appType = agent.m_initArgs.appType;
    job.runStatus = static_cast<int>(agent.m_runStatus);
    // "-logs" wins over "-data"; neither is the configuration phase.
    job.dataPhase = agent.m_dataBackup;
    job.logsPhase = agent.m_logsBackup;
    job.jobId = agent.m_initArgs.jobId;
    return job;
}

// Made while the library loads, before any thread can fork: as a static of
// its function it would be made at the first call, and a child forked while
// another thread made it would wait for it forever.
SapPhaseReport::ResultsDir g_resultsDir;

}  // namespace

long long OraAgentBase::SapCountLines(const char* path) { return SapPhaseReport::CountLines(path); }

std::string OraAgentBase::SapCreateJobResultsDir()
{
    // The older executables expect the directory without a closing separator.
    return g_resultsDir.Get(static_cast<int32_t>(m_initArgs.fdId), m_initArgs.jobId, false, Ev(), c_dirTag);
}

void OraAgentBase::SapStartPhase(const char* path, bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*this), Ev(), c_startTag).Start(dir, restore, GetJobObject(), [&] {
        return SapCountLines(path);
    });
}

void OraAgentBase::SapUpdatePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*this), Ev(), c_updateTag).Update(dir, restore, GetJobObject());
}

void OraAgentBase::SapCompletePhase(bool restore)
{
    const std::string dir = SapCreateJobResultsDir();
    SapPhaseReport(JobOf(*this), Ev(), c_completeTag).Complete(dir, restore, GetJobObject());
}
