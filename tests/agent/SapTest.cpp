#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "agent/AgentTestSupport.h"
#include "appmgr/KYAppType.h"
#include "sim/CallNames.h"
#include "support/ChildProcess.h"
#include "util/standin/KyVirtualClock.h"

namespace {

typedef OraBaseContext C;

const KYAppType c_appTypeOracle = KY_APPTYPE_ORACLE;
const KYAppType c_appTypeSapForOracle = KY_APPTYPE_SAP_ORACLE;
const KYAppType c_appTypeSapForOracleSapDb = 79;
const long c_sapInstanceId = 9;

class SapTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_dataHome = TempDir() + "/sapdata";
        ::mkdir(m_dataHome.c_str(), 0700);
        ::mkdir((m_dataHome + "/sapbackup").c_str(), 0700);
        ::mkdir((m_dataHome + "/saparch").c_str(), 0700);
        sim::AppMgr()
            .AddInstance(c_sapInstanceId, c_clientId, c_appTypeSapForOracle, "PRD")
            .Set("sapDataHome", m_dataHome);
        m_savedPiece = sap_backup_filename;
    }
    void TearDown() override
    {
        std::snprintf(sap_backup_filename, sizeof sap_backup_filename, "%s", m_savedPiece.c_str());
        AgentFixture::TearDown();
    }
    void Locks(bool backup, bool log)
    {
        const std::string backupLock = m_dataHome + "/sapbackup/.lock.brb";
        const std::string logLock = m_dataHome + "/saparch/.lock.bra";
        ::unlink(backupLock.c_str());
        ::unlink(logLock.c_str());
        if (backup)
            std::ofstream(backupLock) << "";
        if (log)
            std::ofstream(logLock) << "";
    }

    TestAgent agent;
    std::string m_dataHome;
    std::string m_savedPiece;
};

TEST_F(SapTest, ThirdPartyJobByLockFiles)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        bool backupLock;
        bool logLock;
        int expected;
    } cases[] = {
        {"data backup, both locks", C::eJmBackup | C::eJmDataPhase, true, true, 1},
        {"log backup, both locks", C::eJmBackup | C::eJmLogsPhase, true, true, 1},
        {"log backup, backup lock only (inline)", C::eJmBackup | C::eJmLogsPhase, true, false, 1},
        {"log backup, no locks", C::eJmBackup | C::eJmLogsPhase, false, false, 0},
        {"data backup, log lock only", C::eJmBackup | C::eJmDataPhase, false, true, 0},
        {"neither backup nor logs", C::eJmRestore, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Locks(c.backupLock, c.logLock);
        GiveContext(agent, c.jobMode, c_appTypeSapForOracle);
        EXPECT_EQ(agent.isSAPOracleThirdPartyJob(c_sapInstanceId), c.expected);
    }
}

// A SAP instance that names no data home is no BR*Tools job; one whose home
// could not be read cannot be told from one, and would be taken for an Oracle
// job (or its inline log backup for a job of its own).
TEST_F(SapTest, DataHomeNotSetOrNotRead)
{
    Locks(true, true);
    std::snprintf(sap_backup_filename, sizeof sap_backup_filename, "%s", "xyzPRD_b42");
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "query failed" : "not set");
        Sim().Reset();
        sim::AppMgr().AddInstance(c_sapInstanceId, c_clientId, c_appTypeSapForOracle, "PRD");
        if (failed) {
            sim::AppMgr().FindInstance(c_sapInstanceId)->Set("sapDataHome", m_dataHome);
            Sim().Fail(call::SAPInstance::getSAPDataHome);
        }
        GiveContext(agent, C::eJmBackup | C::eJmLogsPhase, c_appTypeSapForOracle);
        Ctx(agent).SetInstanceId(c_sapInstanceId);
        const int expected = failed ? -1 : 0;
        EXPECT_EQ(agent.isSAPOracleThirdPartyJob(c_sapInstanceId), expected);
        EXPECT_EQ(agent.IsSAPInlineLogsBackup("PRD"), expected);
        ExpectArmedFaultsFired();
    }
}

TEST_F(SapTest, InlineLogsBackupByPieceName)
{
    struct Case {
        const char* name;
        KYAppType appType;
        unsigned long long jobMode;
        const char* piece;
        bool backupLock;
        int expected;
    } cases[] = {
        {"inline", c_appTypeSapForOracle, C::eJmBackup | C::eJmLogsPhase, "xyzPRD_b42", true, 1},
        {"case differs", c_appTypeSapForOracle, C::eJmBackup | C::eJmLogsPhase, "xyzprd_b42", true, 0},
        {"no backup lock", c_appTypeSapForOracle, C::eJmBackup | C::eJmLogsPhase, "xyzPRD_b42", false, 0},
        {"data phase", c_appTypeSapForOracle, C::eJmBackup | C::eJmDataPhase, "xyzPRD_b42", true, 0},
        {"oracle job", c_appTypeOracle, C::eJmBackup | C::eJmLogsPhase, "xyzPRD_b42", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        sim::AppMgr()
            .AddInstance(c_sapInstanceId, c_clientId, c_appTypeSapForOracle, "PRD")
            .Set("sapDataHome", m_dataHome);
        Locks(c.backupLock, false);
        GiveContext(agent, c.jobMode, c.appType);
        Ctx(agent).SetInstanceId(c_sapInstanceId);
        std::snprintf(sap_backup_filename, sizeof sap_backup_filename, "%s", c.piece);
        EXPECT_EQ(agent.IsSAPInlineLogsBackup("PRD"), c.expected);
        if (!(c.jobMode & C::eJmLogsPhase)) {
            EXPECT_EQ(Sim().Count(call::SAPInstance::getSAPDataHome), 0u);
        }
    }
    EXPECT_EQ(agent.IsSAPInlineLogsBackup(nullptr), 0);
}

TEST_F(SapTest, CountLines)
{
    struct Case {
        const char* content;
        long long expected;
    } cases[] = {{"", 0}, {"\n", 1}, {"a\nb\n", 2}, {"a\nb", 2}};
    const std::string path = TempDir() + "/lines";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(path, std::ios::trunc) << c.content;
        EXPECT_EQ(agent.SapCountLines(path.c_str()), c.expected);
    }
    EXPECT_EQ(agent.SapCountLines((TempDir() + "/missing").c_str()), 0);
}

class SapPhaseTest : public SapTest {
protected:
    void SetUp() override
    {
        SapTest::SetUp();
        m_results = TempDir() + "/results";
        RegistryStore::Write("Base", "sJobResultsDir", m_results);
        m_list = TempDir() + "/files";
        std::ofstream(m_list) << "f1\nf2\nf3\n";
    }
    // Runs one phase's start and end in a child (the directory and the
    // tracker are made once per process) and answers what it left.
    std::string Phase(KYAppType appType, eRunStatus status, bool restore, unsigned long long jobMode)
    {
        GiveContext(agent, jobMode, appType);
        Ctx(agent).SetRunStatus(status);
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            KyVirtualClock::Enable(0);
            agent.SapStartPhase(m_list.c_str(), restore);
            agent.SapUpdatePhase(restore);
            agent.SapCompletePhase(restore);
            out.Say(agent.SapCreateJobResultsDir());
            return 0;
        });
        EXPECT_TRUE(result.Succeeded());
        EXPECT_EQ(result.output, m_results + "/KY_JobResults/1/0/1234/");
        std::string expected;
        std::ifstream(result.output + "cumulative_expected_phase_end") >> expected;
        std::string phases;
        for (const char* phase : {"data", "log", "config"})
            if (::access((result.output + phase + ".percent").c_str(), F_OK) == 0)
                phases += phase;
        return expected + ":" + phases;
    }

    std::string m_results;
    std::string m_list;
};

TEST_F(SapPhaseTest, WhichRunsReportWhichPhase)
{
    struct Case {
        const char* name;
        KYAppType appType;
        eRunStatus status;
        bool restore;
        unsigned long long jobMode;
        const char* expected;  // expected count : completed phases
    } cases[] = {
        // clang-format off
        {"command-id data backup",               c_appTypeSapForOracle,      eRunStatusCommandId,   false, C::eJmBackup | C::eJmDataPhase,                   "3:data"},
        {"both phase bits report log",           c_appTypeSapForOracleSapDb, eRunStatusCommandId,   false, C::eJmBackup | C::eJmDataPhase | C::eJmLogsPhase, "3:log"},
        {"neither reports config",               c_appTypeSapForOracle,      eRunStatusCommandId,   false, C::eJmBackup,                                     "3:config"},
        {"job-manager restore",                  c_appTypeSapForOracle,      eRunStatusJobManager,  true,  C::eJmRestore,                                    "3:config"},
        {"job-manager backup",                   c_appTypeSapForOracle,      eRunStatusJobManager,  false, C::eJmBackup | C::eJmDataPhase,                   ":"},
        {"command-id restore",                   c_appTypeSapForOracle,      eRunStatusCommandId,   true,  C::eJmRestore,                                    ":"},
        {"command-line run",                     c_appTypeSapForOracle,      eRunStatusCommandLine, false, C::eJmBackup,                                     ":"},
        {"oracle job still makes the directory", c_appTypeOracle,            eRunStatusCommandId,   false, C::eJmBackup,                                     ":"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = m_results + "/KY_JobResults/1/0/1234/";
        for (const char* file : {"cumulative_expected_phase_end", "data.percent", "log.percent", "config.percent",
                                 "progress_count_per_file"})
            ::unlink((dir + file).c_str());
        EXPECT_EQ(Phase(c.appType, c.status, c.restore, c.jobMode), c.expected);
        struct stat info;
        EXPECT_EQ(::stat(dir.c_str(), &info), 0);
    }
}

// A results directory so long that the job's directory does not fit the
// 1024-byte text: no directory is made under a cut name, no phase is reported.
TEST_F(SapPhaseTest, AResultsPathThatDoesNotFitIsNotUsed)
{
    const size_t pathText = 1024;
    const std::string tail = "/KY_JobResults/1/0/1234/";
    std::string results = TempDir() + "/long";
    while (results.size() + tail.size() < pathText + 8)
        results += "/" + std::string(std::min<size_t>(100, pathText + 8 - tail.size() - results.size()), 'r');
    RegistryStore::Write("Base", "sJobResultsDir", results);
    GiveContext(agent, C::eJmBackup | C::eJmDataPhase, c_appTypeSapForOracle);
    Ctx(agent).SetRunStatus(eRunStatusCommandId);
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
