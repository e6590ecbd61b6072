/*
 * Drives the older agent's SAP progress phases and checks what each run leaves in its job-results
 * directory. Each run goes through Phase, which sets the agent's app type, run status, role and
 * backup flags, then starts, updates and completes one phase inside a child process and reads back
 * the directory name and the number of job-progress updates the child made. The parent then reads
 * the expected-count file and looks for the per-phase percent files. SetUp points the registry's
 * results directory at a temporary path and writes a three-line file list, which is why a
 * reporting run expects a count of 3.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "dbcontext/RunStatus.h"
#include "job/OraJobObject.h"
#include "legacy/LegacyTestSupport.h"
#include "registry/standin/RegistryStore.h"
#include "support/ChildProcess.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const uint32_t c_appTypeOracle = KY_APPTYPE_ORACLE;
const uint32_t c_appTypeSapForOracle = KY_APPTYPE_SAP_ORACLE;
const uint32_t c_appTypeSapForOracleSapDb = 79;
const uint32_t c_fendralId = 2;
const long long c_jobId = 35;

class LegacySapTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        m_results = TempDir() + "/results";
        RegistryStore::Write("Base", "sJobResultsDir", m_results);
        m_list = TempDir() + "/files";
        std::ofstream(m_list) << "f1\nf2\nf3\n";
        agent.m_initArgs.fdId = c_fendralId;
        agent.m_initArgs.jobId = c_jobId;
    }
    // The path ends in the fendral id 2 and job id 35 that SetUp gives the agent; every run in
    // these tests is expected to land in this one directory.
    std::string Dir() const { return m_results + "/KY_JobResults/2/0/35"; }
    // Runs one phase's start, update and end in a child (the directory and
    // the tracker are made once per process) and answers what it left: the
    // expected count and the phases completed.
    std::string Phase(uint32_t appType, eRunStatus status, bool restore, bool data, bool logs)
    {
        agent.m_initArgs.appType = appType;
        agent.m_runStatus = status;
        agent.m_dataBackup = data;
        agent.m_logsBackup = logs;
        agent.m_backup = restore ? OraAgentBase::c_roleRestore : OraAgentBase::c_roleBackup;
        // A separate child per call means each case starts with a fresh directory and tracker, and
        // what the phases change in the child's copy of the agent does not come back to the
        // parent.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            KyVirtualClock::Enable(0);
            agent.SapStartPhase(m_list.c_str(), restore);
            agent.SapUpdatePhase(restore);
            agent.SapCompletePhase(restore);
            out.Say(agent.SapCreateJobResultsDir() + "|" +
                    std::to_string(Sim().Count(call::KYJobClient::updateJobProgress)));
            return 0;
        });
        EXPECT_TRUE(result.Succeeded());
        // The child prints "dir|count"; the part before the bar must be Dir() even for runs that
        // report nothing, and a missing bar leaves the count at 0.
        const size_t bar = result.output.find('|');
        EXPECT_EQ(result.output.substr(0, bar), Dir());
        m_progressReports = bar == std::string::npos ? 0 : std::stoul(result.output.substr(bar + 1));
        std::string expected;
        // Only the first word of the file is read; an absent file leaves the text empty, which
        // gives the bare ":" of a run that reports nothing.
        std::ifstream(Dir() + "/cumulative_expected_phase_end") >> expected;
        std::string phases;
        // Each percent file found adds its phase name in this fixed order, so "3:log" means
        // log.percent exists and the other two do not.
        for (const char* phase : {"data", "log", "config"})
            if (::access((Dir() + "/" + phase + ".percent").c_str(), F_OK) == 0)
                phases += phase;
        return expected + ":" + phases;
    }

    std::string m_results;
    std::string m_list;
    size_t m_progressReports = 0;  // of the last phase run
};

TEST_F(LegacySapTest, WhichRunsReportWhichPhase)
{
    struct Case {
        const char* name;
        uint32_t appType;
        eRunStatus status;
        bool restore;
        bool data;
        bool logs;
        const char* expected;  // expected count : completed phases
    } cases[] = {
        {"command-id data backup", c_appTypeSapForOracle, eRunStatusCommandId, false, true, false, "3:data"},
        {"-data and -logs report log", c_appTypeSapForOracleSapDb, eRunStatusCommandId, false, true, true, "3:log"},
        {"neither reports config", c_appTypeSapForOracle, eRunStatusCommandId, false, false, false, "3:config"},
        {"job-manager restore", c_appTypeSapForOracle, eRunStatusJobManager, true, false, false, "3:config"},
        {"job-manager backup", c_appTypeSapForOracle, eRunStatusJobManager, false, true, false, ":"},
        {"command-id restore", c_appTypeSapForOracle, eRunStatusCommandId, true, false, false, ":"},
        {"command-line run", c_appTypeSapForOracle, eRunStatusCommandLine, false, true, false, ":"},
        {"oracle job still makes the directory", c_appTypeOracle, eRunStatusCommandId, false, true, false, ":"},
    };
    // Rows read: a command-id SAP backup reports one phase chosen by its flags (data alone gives
    // data, data with logs gives log, neither gives config), a job-manager restore reports config,
    // and job-manager backups, command-id restores, command-line runs and plain Oracle jobs report
    // nothing yet still make the directory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every file an earlier case may have written, so each case is judged on its own
        // output; the directory itself is kept, and the stat check after the run shows it is
        // there.
        for (const char* file : {"cumulative_expected_phase_end", "data.percent", "log.percent", "config.percent",
                                 "progress_count_per_file"})
            ::unlink((Dir() + "/" + file).c_str());
        EXPECT_EQ(Phase(c.appType, c.status, c.restore, c.data, c.logs), c.expected);
        struct stat info;
        EXPECT_EQ(::stat(Dir().c_str(), &info), 0);
    }
}

TEST_F(LegacySapTest, ProgressGoesToTheAgentsJobClient)
{
    // With a job object the child's phases send progress updates; once it is deleted and set to
    // null the same phase sends none.
    agent.m_jobObject = new OraJobObject(OraAgentBase::c_roleBackup, &event, false);
    Phase(c_appTypeSapForOracle, eRunStatusCommandId, false, true, false);
    EXPECT_GT(m_progressReports, 0u);
    delete agent.m_jobObject;
    agent.m_jobObject = nullptr;
    Phase(c_appTypeSapForOracle, eRunStatusCommandId, false, true, false);
    EXPECT_EQ(m_progressReports, 0u);
}

// A results directory so long that the job's directory does not fit the
// 1024-byte text: no directory is made under a cut name, no phase is reported.
TEST_F(LegacySapTest, AResultsPathThatDoesNotFitIsNotUsed)
{
    // Worked length: the loop adds "/" and up to 100 "r" until results plus the 21-character tail
    // reach 1032 (1024 + 8); the last step also adds its slash, so the total ends at 1032 or 1033,
    // past the 1024-byte text.
    const size_t pathText = 1024;
    const std::string tail = "/KY_JobResults/2/0/35";
    std::string results = TempDir() + "/long";
    while (results.size() + tail.size() < pathText + 8)
        results += "/" + std::string(std::min<size_t>(100, pathText + 8 - tail.size() - results.size()), 'r');
    RegistryStore::Write("Base", "sJobResultsDir", results);
    agent.m_initArgs.appType = c_appTypeSapForOracle;
    agent.m_runStatus = eRunStatusCommandId;
    agent.m_dataBackup = true;
    agent.m_backup = OraAgentBase::c_roleBackup;
    // Only start and complete run here; the child prints the directory name in brackets and then
    // the number of progress updates, both expected empty or zero.
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        KyVirtualClock::Enable(0);
        agent.SapStartPhase(m_list.c_str(), false);
        agent.SapCompletePhase(false);
        out.Say("[" + agent.SapCreateJobResultsDir() + "] " +
                std::to_string(Sim().Count(call::KYJobClient::updateJobProgress)));
        return 0;
    });
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, "[] 0");
    // Not even the results directory's parents are made.
    EXPECT_NE(::access((TempDir() + "/long").c_str(), F_OK), 0);
}

}  // namespace
