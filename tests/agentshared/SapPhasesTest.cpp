// The BR*Tools phase reports both agents write for a SAP job: which run
// reports which phase into the job's results directory, and where the
// progress goes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "dbcontext/RunStatus.h"
#include "job/OraJobObject.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/ChildProcess.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const KYAppType c_appTypeOracle = KY_APPTYPE_ORACLE;
const KYAppType c_appTypeSapForOracle = KY_APPTYPE_SAP_ORACLE;
const KYAppType c_appTypeSapForOracleSapDb = KY_APPTYPE_SAP_ORACLE_SAPDB;
// Not the fixture's own ids, so that the directory shows the job's.
const long c_fendralId = 2;
const long long c_sapJobId = 35;
// The job's directory below the results directory, up to the separator.
const char* const c_jobDir = "/KY_JobResults/2/0/35";

// What a phase report looks at.
struct SapJob {
    KYAppType appType;
    eRunStatus status;
    bool restore;
    bool data;  // "-data", or the data phase bit
    bool logs;  // "-logs", or the logs phase bit
};

template <class Kind>
struct SapJobOf;

// The newer agent reads the job from the context the factory made, and ends
// the job's directory with a separator.
template <>
struct SapJobOf<NewerAgent> {
    static constexpr const char* c_dirEnd = "/";
    static void Describe(TestAgent& agent, EvEvent& event, const SapJob& job)
    {
        unsigned long long mode = job.restore ? C::eJmRestore : C::eJmBackup;
        if (job.data)
            mode |= C::eJmDataPhase;
        if (job.logs)
            mode |= C::eJmLogsPhase;
        auto* ctx = new TestContext();
        ctxtest::DescribeJob(*ctx, event, mode, job.appType);
        ctx->SetFendralId(c_fendralId);
        ctx->SetJobId(c_sapJobId);
        ctx->SetRunStatus(job.status);
        agent.m_context.reset(ctx);
    }
};

// The older agent reads the job from its own members, and its executables
// expect the job's directory without a closing separator.
template <>
struct SapJobOf<OlderAgent> {
    static constexpr const char* c_dirEnd = "";
    static void Describe(TestLegacyAgent& agent, EvEvent&, const SapJob& job)
    {
        agent.m_initArgs.fdId = c_fendralId;
        agent.m_initArgs.jobId = c_sapJobId;
        agent.m_initArgs.appType = static_cast<uint32_t>(job.appType);
        agent.m_runStatus = job.status;
        agent.m_dataBackup = job.data;
        agent.m_logsBackup = job.logs;
        agent.m_backup = job.restore ? OraAgentBase::c_roleRestore : OraAgentBase::c_roleBackup;
    }
};

template <class Kind>
class SapPhasesTest : public BothAgentsFixture<Kind> {
protected:
    using Of = SapJobOf<Kind>;

    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        m_results = this->TempDir() + "/results";
        RegistryStore::Write("Base", "sJobResultsDir", m_results);
        m_list = this->TempDir() + "/files";
        std::ofstream(m_list) << "f1\nf2\nf3\n";
    }
    std::string Dir() const { return m_results + c_jobDir + Of::c_dirEnd; }
    // Runs one phase's start, update and end in a child (the directory and
    // the tracker are made once per process) and answers what it left: the
    // expected count and the phases completed.
    std::string Phase(const SapJob& job)
    {
        Of::Describe(this->agent, this->event, job);
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            KyVirtualClock::Enable(0);
            this->agent.SapStartPhase(m_list.c_str(), job.restore);
            this->agent.SapUpdatePhase(job.restore);
            this->agent.SapCompletePhase(job.restore);
            out.Say(this->agent.SapCreateJobResultsDir() + "|" +
                    std::to_string(this->Sim().Count(sim::call::KYJobClient::updateJobProgress)));
            return 0;
        });
        EXPECT_TRUE(result.Succeeded());
        const size_t bar = result.output.find('|');
        EXPECT_EQ(result.output.substr(0, bar), Dir());
        m_progressReports = bar == std::string::npos ? 0 : std::stoul(result.output.substr(bar + 1));
        std::string expected;
        std::ifstream(Dir() + "/cumulative_expected_phase_end") >> expected;
        std::string phases;
        for (const char* phase : {"data", "log", "config"})
            if (::access((Dir() + "/" + phase + ".percent").c_str(), F_OK) == 0)
                phases += phase;
        return expected + ":" + phases;
    }

    std::string m_results;
    std::string m_list;
    size_t m_progressReports = 0;  // of the last phase run
};

TYPED_TEST_SUITE(SapPhasesTest, BothAgents, AgentKindName);

TYPED_TEST(SapPhasesTest, WhichRunsReportWhichPhase)
{
    const KYAppType sap = c_appTypeSapForOracle;
    const eRunStatus commandId = eRunStatusCommandId;
    const eRunStatus jobManager = eRunStatusJobManager;
    struct Case {
        const char* name;
        SapJob job;
        const char* expected;  // expected count : completed phases
    } cases[] = {
        // clang-format off
        {"command-id data backup",                          {sap,                        commandId,             false, true,  false}, "3:data"},
        {"data and logs report log",                        {c_appTypeSapForOracleSapDb, commandId,             false, true,  true},  "3:log"},
        {"neither reports config",                          {sap,                        commandId,             false, false, false}, "3:config"},
        {"job-manager restore",                             {sap,                        jobManager,            true,  false, false}, "3:config"},
        {"job-manager backup",                              {sap,                        jobManager,            false, true,  false}, ":"},
        {"command-id restore",                              {sap,                        commandId,             true,  false, false}, ":"},
        {"command-line data backup",                        {sap,                        eRunStatusCommandLine, false, true,  false}, ":"},
        {"command-line backup of no phase",                 {sap,                        eRunStatusCommandLine, false, false, false}, ":"},
        {"oracle data backup still makes the directory",    {c_appTypeOracle,            commandId,             false, true,  false}, ":"},
        {"oracle backup of no phase still makes the directory", {c_appTypeOracle,        commandId,             false, false, false}, ":"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"cumulative_expected_phase_end", "data.percent", "log.percent", "config.percent",
                                 "progress_count_per_file"})
            ::unlink((this->Dir() + "/" + file).c_str());
        EXPECT_EQ(this->Phase(c.job), c.expected);
        struct stat info;
        EXPECT_EQ(::stat(this->Dir().c_str(), &info), 0);
    }
}

TYPED_TEST(SapPhasesTest, ProgressGoesToTheAgentsJobClient)
{
    const SapJob dataBackup{c_appTypeSapForOracle, eRunStatusCommandId, false, true, false};
    this->agent.m_jobObject = new OraJobObject(C::eJmBackup, &this->event, false);
    this->Phase(dataBackup);
    EXPECT_GT(this->m_progressReports, 0u);
    delete this->agent.m_jobObject;
    this->agent.m_jobObject = nullptr;
    this->Phase(dataBackup);
    EXPECT_EQ(this->m_progressReports, 0u);
}

// A results directory so long that the job's directory does not fit the
// 1024-byte text: no directory is made under a cut name, no phase is reported.
TYPED_TEST(SapPhasesTest, AResultsPathThatDoesNotFitIsNotUsed)
{
    using Of = SapJobOf<TypeParam>;
    const size_t pathText = 1024;
    const std::string tail = std::string(c_jobDir) + Of::c_dirEnd;
    std::string results = this->TempDir() + "/long";
    while (results.size() + tail.size() < pathText + 8)
        results += "/" + std::string(std::min<size_t>(100, pathText + 8 - tail.size() - results.size()), 'r');
    RegistryStore::Write("Base", "sJobResultsDir", results);
    Of::Describe(this->agent, this->event, {c_appTypeSapForOracle, eRunStatusCommandId, false, true, false});
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        KyVirtualClock::Enable(0);
        this->agent.SapStartPhase(this->m_list.c_str(), false);
        this->agent.SapCompletePhase(false);
        out.Say("[" + this->agent.SapCreateJobResultsDir() + "] " +
                std::to_string(this->Sim().Count(sim::call::KYJobClient::updateJobProgress)));
        return 0;
    });
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, "[] 0");
    // Not even the results directory's parents are made.
    EXPECT_NE(::access((this->TempDir() + "/long").c_str(), F_OK), 0);
}

TYPED_TEST(SapPhasesTest, CountLines)
{
    struct Case {
        const char* content;
        long long expected;
    } cases[] = {{"", 0}, {"\n", 1}, {"a\nb\n", 2}, {"a\nb", 2}};
    const std::string path = this->TempDir() + "/lines";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(path, std::ios::trunc) << c.content;
        EXPECT_EQ(this->agent.SapCountLines(path.c_str()), c.expected);
    }
    EXPECT_EQ(this->agent.SapCountLines((this->TempDir() + "/missing").c_str()), 0);
}

}  // namespace
