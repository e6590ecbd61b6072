/*
 * Tests how the agent tells a SAP BR*Tools job, or an inline log backup, from a plain Oracle job,
 * using lock files in a temporary SAP data home and the global sap_backup_filename. SetUp builds
 * the data home with its sapbackup and saparch folders and registers a simulated SAP-for-Oracle
 * instance that names it. Locks then creates or removes the backup and archive lock files before
 * each case. sap_backup_filename is global, so SetUp saves it and TearDown writes it back, keeping
 * one test's piece name out of the next.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "sim/CallNames.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

typedef OraBaseContext C;

// An ordinary Oracle job type, used to show a job of that type is never taken for an inline log
// backup.
const KYAppType c_appTypeOracle = KY_APPTYPE_ORACLE;
const KYAppType c_appTypeSapForOracle = KY_APPTYPE_SAP_ORACLE;
const long c_sapInstanceId = 9;

// How the newer agent tells a BR*Tools job from an Oracle job, by the SAP
// instance's lock files and the backup piece's name: the older agent has no
// such test. The phase reports both agents write are tested over both.
class SapTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_dataHome = TempDir() + "/sapdata";
        ::mkdir(m_dataHome.c_str(), 0700);
        ::mkdir((m_dataHome + "/sapbackup").c_str(), 0700);
        ::mkdir((m_dataHome + "/saparch").c_str(), 0700);
        // The instance's data home is the folder built above, so the lock files Locks writes are
        // the ones the agent looks at.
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
        // Both locks are removed first, so each case starts with neither file and creates only
        // those it asks for.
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
        // By the table, the backup lock alone is enough in either phase, the log lock alone is not
        // in the data phase, and a restore is never such a job.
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
    // Runs once with no data home set and once with one set whose query is made to fail.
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
        // A failed query yields -1 from both calls and an unset home yields 0.
        const int expected = failed ? -1 : 0;
        EXPECT_EQ(agent.isSAPOracleThirdPartyJob(c_sapInstanceId), expected);
        EXPECT_EQ(agent.IsSAPInlineLogsBackup("PRD"), expected);
        // Checks the armed getSAPDataHome fault was actually hit, so the -1 comes from that
        // failure.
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
        // The reset drops the simulated instance, so it is added again each case with its data
        // home.
        Sim().Reset();
        sim::AppMgr()
            .AddInstance(c_sapInstanceId, c_clientId, c_appTypeSapForOracle, "PRD")
            .Set("sapDataHome", m_dataHome);
        Locks(c.backupLock, false);
        GiveContext(agent, c.jobMode, c.appType);
        Ctx(agent).SetInstanceId(c_sapInstanceId);
        std::snprintf(sap_backup_filename, sizeof sap_backup_filename, "%s", c.piece);
        // The piece name's match on "PRD" is case-sensitive: "xyzprd_b42" gives 0.
        EXPECT_EQ(agent.IsSAPInlineLogsBackup("PRD"), c.expected);
        // In the data phase the answer comes without asking for the data home at all.
        if (!(c.jobMode & C::eJmLogsPhase)) {
            EXPECT_EQ(Sim().Count(call::SAPInstance::getSAPDataHome), 0u);
        }
    }
    // A null SID gives 0 instead of a match.
    EXPECT_EQ(agent.IsSAPInlineLogsBackup(nullptr), 0);
}

}  // namespace
