/*
 * Tests how OracleContext prepares a job: the backup stream count taken from the subclient, the
 * instance properties loaded before it, the restore stream count read from the restore task, the
 * browse list and the instance a load takes. Each test sets values on the simulated app-manager or
 * job-manager records and builds a context from the fixture. It then checks the returned error,
 * the context's values, the failures reported and the simulated calls recorded.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "contexts/OracleContext.h"
#include "jobmgr/EvRstTask.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/ReadAnswers.h"
#include "tests/support/SourceLine.h"

using taskopt::restore::c_optRestoreStreams;

namespace {

// Test access to what the restore-instance lookup and the initialisation set.
class OpenOracleContext : public OracleContext {
public:
    // Writes the destination id directly, so LoadInstance's choice between the destination and the
    // own instance is tested without the restore-instance lookup.
    void SetDstInstanceIdForTest(long id) { m_dstInstanceId = id; }
};

class OracleContextTest : public InstanceContextFixture {};

// One case: a job mode, a subclient property set before preparation, and either the stream count
// expected or the failure text.
struct BackupStreamCase {
    const char* name;
    unsigned long long mode;
    const char* property;
    const char* value;
    int streams;          // expected stream count on success
    const char* failure;  // expected reported failure, or null
};
// gtest prints a parameter with this, so a failing instance shows the case's name.
inline void PrintTo(const BackupStreamCase& c, std::ostream* os) { *os << c.name; }

class BackupStreamsTest : public OracleContextTest, public ::testing::WithParamInterface<BackupStreamCase> {};

TEST_P(BackupStreamsTest, PrepareContextTakesTheSubclientsStreams)
{
    const BackupStreamCase& c = GetParam();
    sim::AppMgr().FindSubclient(c_subclientId)->Set(c.property, c.value);
    auto ctx = Initialized<OracleContext>(c.mode);
    // A sentinel no read can yield: a failed preparation must leave it as it is, and a successful
    // one must overwrite it.
    ctx->SetStreams(-7);

    TAVError err = ctx->PrepareContext();
    if (c.failure) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        // Raised once where it was built, not again by the callers.
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
        EXPECT_EQ(ctx->GetStreams(), -7);
        EXPECT_STREQ(ctx->GetClientCommandLine(), "");  // not built after a failure
    } else {
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(ctx->GetStreams(), c.streams);
        EXPECT_TRUE(Reported().empty());
        // The client command line carries the count once streams are taken, e.g. "3" gives " -ms
        // 3".
        EXPECT_NE(std::string(ctx->GetClientCommandLine()).find(" -ms " + std::to_string(c.streams)), std::string::npos)
            << ctx->GetClientCommandLine();
    }
}

// 0, -1 and "many" all fail, and only the logs phase's text names log streams; CaseName() names
// each instance.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupStreamsTest,
    ::testing::Values(
        BackupStreamCase{"data phase", C::eJmBackup | C::eJmDataPhase, "dataBackupStreams", "3", 3, nullptr},
        BackupStreamCase{"logs phase", C::eJmBackup | C::eJmLogsPhase, "logBackupStreams", "4", 4, nullptr},
        BackupStreamCase{"no data streams", C::eJmBackup | C::eJmDataPhase, "dataBackupStreams", "0", 0,
                         "Failed to get backup streams from Sub-client properties."},
        BackupStreamCase{"negative log streams", C::eJmBackup | C::eJmLogsPhase, "logBackupStreams", "-1", 0,
                         "Failed to get log backup streams from Sub-client properties."},
        BackupStreamCase{"unreadable data streams", C::eJmBackup | C::eJmDataPhase, "dataBackupStreams", "many", 0,
                         "Failed to get backup streams from Sub-client properties."}),
    CaseName());

TEST_F(OracleContextTest, BackupPreparationLoadsTheOwnInstanceFirst)
{
    auto ctx = Initialized<OracleContext>(c_dataBackup);
    SkipCalls();
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_sid, "ORCL");
    EXPECT_EQ(prop.m_connectUser, "sys");
    EXPECT_EQ(prop.m_connectPassword, c_password);
    EXPECT_EQ(prop.m_dbName, "ORCLDB");
    // Properties come before the stream count.
    EXPECT_TRUE(NextCallsAre({"OracleInstance::getOracleHome", "OracleBackpack::getDataBackupStreams"},
                             {{call::OracleInstance::getOracleHome, c_instanceId},
                              {call::OracleBackpack::getDataBackupStreams, c_subclientId}}));
}

TEST_F(OracleContextTest, FailedPropertyLoadStopsPreparationBeforeTheStreamCount)
{
    // An empty service makes the property load fail, so the stream count below is never queried
    // and one failure is reported.
    sim::AppMgr().FindInstance(c_instanceId)->Set("connectService", "");
    auto ctx = Initialized<OracleContext>(c_dataBackup);
    TAVError err = ctx->PrepareContext();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Oracle TNS service name is empty.");
    EXPECT_EQ(Sim().Count(call::OracleBackpack::getDataBackupStreams), 0u);
    EXPECT_EQ(Reported().size(), 1u);
}

TEST_F(OracleContextTest, StreamCountsWithoutASubclientFail)
{
    // Each getter fails and reports on its own, hence two reports.
    auto ctx = Make<OracleContext>(c_dataBackup);
    int streams = 0;
    EXPECT_TRUE(ctx->GetTotalDataStreams(streams).IsError());
    EXPECT_TRUE(ctx->GetTotalLogStreams(streams).IsError());
    EXPECT_EQ(Reported().size(), 2u);
}

// A count the task does not hold, or none above 0, restores on one stream; a
// query that failed fails the restore, naming the option, at the line of its read.
TEST_F(OracleContextTest, RestoreStreamsFromTheRestoreOptionAtLeastOne)
{
    const sim::CallName& read = call::EvRstTask::getIntOption;
    const struct {
        const char* name;
        // Absent means SetOption is skipped, so the read sees nothing held.
        const char* value;    // null: the task does not hold the option
        // Nonzero answers are armed below in place of the task's value.
        long long answer;     // 0: the read answers what the task holds
        int streams;          // the streams it restores on; 0: left as they were
        const char* failure;  // null: read
    } cases[] = {
        {"not held", nullptr, 0, 1, nullptr},
        {"zero", "0", 0, 1, nullptr},
        {"below zero", "-3", 0, 1, nullptr},
        {"four", "4", 0, 4, nullptr},
        {"no number", "x", 0, 1, nullptr},
        {"read as not set", "4", readanswer::c_notSet, 1, nullptr},
        {"read failed", "4", readanswer::c_failed, 0, "Query of restore option [restore streams] failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears options set by the previous case.
        sim::JobManager().Reset();
        if (c.value)
            sim::JobManager().SetOption(c_jobId, c_optRestoreStreams, std::string(c.value));
        // Arms the next call to the read, the count so far plus one, to answer c.answer.
        if (c.answer != 0)
            Sim().Fail(read, static_cast<int>(Sim().Count(read)) + 1, c.answer);
        auto ctx = Make<OracleContext>(C::eJmRestore | C::eJmDataRestorePhase);
        ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        // 0 lets the failing case show the streams were left as they were.
        ctx->SetStreams(0);
        const TAVError err = ctx->GetRestoreStreams();
        SimFixture::ExpectArmedFaultsFired();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        EXPECT_EQ(ctx->GetStreams(), c.streams);
        if (c.failure) {
            // SourceLine finds the line of OracleContext.cpp holding "restore streams", so the
            // error must carry the read's line and not a caller's.
            EXPECT_EQ(err.GetLine(), SourceLine("contexts/OracleContext.cpp", "\"restore streams\""));
        }
    }
    // Without a restore task a restore runs on one stream.
    auto ctx = Make<OracleContext>(C::eJmRestore | C::eJmDataRestorePhase);
    EXPECT_FALSE(ctx->GetRestoreStreams().IsError());
    EXPECT_EQ(ctx->GetStreams(), 1);
}

TEST_F(OracleContextTest, ObjectListIsBrowseOnlyForEveryJob)
{
    // Backup, control restore, status and a zero mode all give the same list.
    const unsigned long long modes[] = {c_dataBackup, C::eJmRestore | C::eJmCtrlRestorePhase, C::eJmDbStatus, 0};
    for (unsigned long long mode : modes)
        EXPECT_EQ(Make<OracleContext>(mode)->GetObjectListToBrowse(), "B O");
}

TEST_F(OracleContextTest, LoadInstanceTakesTheDestinationInARestoreAndTheOwnInstanceOtherwise)
{
    Load(DestinationScenario());
    // A restore context told its destination is 9 must load instance 9: SID "DEST" and
    // getOracleHome called with "9".
    auto restore = RestoreContext<OpenOracleContext>();
    restore->SetDstInstanceIdForTest(9);
    ASSERT_FALSE(restore->LoadInstance().IsError());
    EXPECT_EQ(restore->GetOracleProp()->m_sid, "DEST");
    EXPECT_EQ(Sim().CallsTo(call::OracleInstance::getOracleHome).at(0).args.at(0), "9");

    // Clears the calls recorded so far, so at(0) below is the backup's own call.
    Sim().Reset();
    Load(BaseScenario());
    auto backup = Initialized<OpenOracleContext>(c_dataBackup);
    // A backup ignores the destination id and loads its own instance 7.
    backup->SetDstInstanceIdForTest(9);
    ASSERT_FALSE(backup->LoadInstance().IsError());
    EXPECT_EQ(backup->GetOracleProp()->m_sid, "ORCL");
    EXPECT_EQ(Sim().CallsTo(call::OracleInstance::getOracleHome).at(0).args.at(0), "7");
}

}  // namespace
