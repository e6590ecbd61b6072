/*
 * Tests OnDemandContext, the on-demand backup context for single Oracle instances, on a simulated
 * scheduler and application manager. Content lines name an instance and a script. Preparation
 * loads every non-on-demand instance of the client with exactly that name and builds one record
 * per instance and line. The tests also cover empty or unmatched content, a property load failure
 * that stops with the records built so far, and scheduler and application manager failures.
 * Separately, they check how the stream count comes from the scheduler's task options for each job
 * phase.
 */
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/OracleProp_t.h"
#include "contexts/OnDemandContext.h"
#include "sim/SimAppManager.h"
#include "sim/SimScheduler.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/ForgedText.h"

namespace {

// The client's instances to back up: ORCL (7, from the base scenario), a
// second ORCL (8) and DEV (11).
class OnDemandContextTest : public InstanceContextFixture {
protected:
    static constexpr long c_odSubclient = 15;

    void SetUp() override
    {
        InstanceContextFixture::SetUp();
        SetUpScenario();
    }

    void SetUpScenario()
    {
        Load(OnDemandScenario());
        // Instance 8 connects as "/" with no stored password, which the records show as an empty
        // password. DEV has a stored password and a service of its own.
        Load(R"(
[instance]
id = 8
client = 2
appType = 22
name = ORCL
oracleHome = /home8
connectUser = /
useRmanCatalog = 0
[instance]
id = 11
client = 2
appType = 22
name = DEV
oracleHome = /dev11
oracleUser = dev
connectUser = devuser
connectPassword = {stored:devpass}
connectService = DEVSVC
useRmanCatalog = 0
)");
    }

    void Content(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            sim::Scheduler().AddContentLine(c_jobId, line);
    }

    std::unique_ptr<OnDemandContext> Backup(unsigned long long mode = c_dataBackup)
    {
        return Initialized<OnDemandContext>(mode, KY_APPTYPE_ORACLE, c_odSubclient);
    }

    // A null field is mapped to "(null)", so it fails the comparison with a readable value rather
    // than building a std::string from a null pointer.
    static std::string Text(const char* text) { return text ? text : "(null)"; }
};

// A default-built context is already on demand and holds no content.
TEST_F(OnDemandContextTest, ANewContextIsOnDemand)
{
    OnDemandContext ctx;
    EXPECT_TRUE(ctx.IsOnDemand());
    EXPECT_TRUE(ctx.GetContentList().empty());
}

// Lines split at the first '+' only. "DEV+a+b" gives script "a+b" and "TEST+" gives an empty
// script, while a line without '+' is skipped with a log line.
TEST_F(OnDemandContextTest, ContentLinesSplitAtTheFirstPlus)
{
    Content({"ORCL+run { backup database; }", "DEV+a+b", "TEST+", "NOSEPARATOR"});
    auto ctx = Backup();
    ASSERT_FALSE(ctx->GetODInstanceList().IsError());
    ASSERT_FALSE(ctx->GetScriptsForODInstances().IsError());
    const auto& scripts = ctx->GetInstanceScripts();
    ASSERT_EQ(scripts.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"ORCL", "run { backup database; }"}, {"DEV", "a+b"}, {"TEST", ""}};
    for (size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(scripts[i].m_instanceName, expected[i].first);
        EXPECT_EQ(scripts[i].m_script, expected[i].second);
    }
    EXPECT_TRUE(Sim().HasLog("Skipping the instance because there is no seperator '+' found in string = "
                             "[NOSEPARATOR] when parsing for script"));
}

// The server's content line reaches the log only in its shown form.
TEST_F(OnDemandContextTest, ContentLineWithoutSeparatorIsLoggedShown)
{
    Content({std::string("NOSEPARATOR") + forged::c_text});
    auto ctx = Backup();
    ASSERT_FALSE(ctx->GetODInstanceList().IsError());
    ASSERT_FALSE(ctx->GetScriptsForODInstances().IsError());
    EXPECT_TRUE(ctx->GetInstanceScripts().empty());
    EXPECT_TRUE(Sim().HasLog(std::string("found in string = [NOSEPARATOR") + forged::c_shown + "] when parsing"));
    EXPECT_FALSE(Sim().HasLog(forged::c_text));
}

// Each line is matched against the instances in load order. The two ORCL lines each give records 7
// and 8, and the DEV line gives one record between them: five records from three lines.
TEST_F(OnDemandContextTest, PreparationBuildsOneRecordPerMatchingInstanceAndLine)
{
    Content({"ORCL+script one", "DEV+script two", "ORCL+script three"});
    auto ctx = Backup();
    TAVError err = ctx->PrepareContext();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();

    struct Expected {
        int id;
        const char* sid;
        const char* home;
        const char* password;
        const char* script;
    } expected[] = {
        {7, "ORCL", "/u01/app/oracle/product/19", "tiger", "script one"},
        {8, "ORCL", "/home8", "", "script one"},
        {11, "DEV", "/dev11", "devpass", "script two"},
        {7, "ORCL", "/u01/app/oracle/product/19", "tiger", "script three"},
        {8, "ORCL", "/home8", "", "script three"},
    };
    const auto& records = ctx->GetInstanceRecords();
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const OraQInstanceInfo& r = records[i];
        EXPECT_EQ(r.m_rmanScript.m_instanceId, expected[i].id);
        EXPECT_EQ(Text(r.m_instance.m_sid), expected[i].sid);
        EXPECT_EQ(Text(r.m_rmanScript.m_sid), expected[i].sid);
        EXPECT_EQ(Text(r.m_rmanScript.m_instanceName), expected[i].sid);
        EXPECT_EQ(Text(r.m_instance.m_oracleHome), expected[i].home);
        EXPECT_EQ(Text(r.m_instance.m_connectPassword), expected[i].password);
        EXPECT_EQ(Text(r.m_rmanScript.m_rmanScript), expected[i].script);
        EXPECT_EQ(Text(r.m_instance.m_clientHostName), ctx->GetClientHostName());
        EXPECT_EQ(r.m_rmanScript.m_noCatalog, 1);
        EXPECT_EQ(r.m_instance.m_flags, 0);
        // Each text is a copy of its own.
        EXPECT_NE(r.m_instance.m_sid, r.m_rmanScript.m_sid);
    }
    // The context keeps the properties of the first line's last instance,
    // not those of the last one loaded.
    EXPECT_EQ(ctx->GetOracleProp()->m_oracleHome, "/home8");
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "ORCL");
    // The stream count of the scheduler (option unreadable: 1), and no base
    // preparation: the job's own instance is not loaded and no light-out lock is taken.
    EXPECT_EQ(ctx->GetStreams(), 1);
    EXPECT_FALSE(ctx->IsLightOutMutexHeld());
    // No property of instance 14, the job's own on-demand instance, is read.
    for (const auto& c : Sim().CallsTo(call::OracleInstance::getOracleHome))
        EXPECT_NE(c.args.at(0), "14");
    // Neither the base scenario's password nor DEV's decrypted password may appear in anything the
    // simulation recorded.
    EXPECT_TRUE(NowhereRecorded(c_password));
    EXPECT_TRUE(NowhereRecorded("devpass"));
}

// Each case reaches preparation with nothing to build, which fails with one reported error.
// On-demand instances never match, and names compare exactly.
TEST_F(OnDemandContextTest, NothingToLoadFails)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"no content", {}},
        {"names compare case-sensitively", {"orcl+x"}},
        {"only an on-demand instance of that name", {"ODINST+x"}},
        {"no instance of that name", {"PROD+x"}},
    };
    for (const Case& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        SetUpScenario();
        Content(c.lines);
        auto ctx = Backup();
        TAVError err = ctx->PrepareContext();
        EXPECT_EQ(err.GetErrorStr(), "No RMAN script specified for On-Demand sub-client.") << c.name;
        EXPECT_EQ(Reported().size(), 1u) << c.name;
        EXPECT_TRUE(ctx->GetInstanceRecords().empty()) << c.name;
        // Even on failure the context holds properties, so GetOracleProp is not null.
        EXPECT_NE(ctx->GetOracleProp(), nullptr) << c.name;
    }
    EXPECT_TRUE(Sim().HasLog("Skipping On-Demand instanec:14"));
}

// PROD matches nothing, so the kept properties come from DEV, the first instance loaded.
TEST_F(OnDemandContextTest, FirstLineMatchingNothingKeepsTheFirstLoadedProperties)
{
    Content({"PROD+x", "DEV+y"});
    auto ctx = Backup();
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    EXPECT_EQ(ctx->GetInstanceRecords().size(), 1u);
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "DEV");
}

// DEV's empty TNS service fails its property load. Preparation stops at DEV with the two ORCL
// records of the first line, and the third line is never reached.
TEST_F(OnDemandContextTest, PropertyLoadFailureStopsWithTheRecordsSoFar)
{
    sim::AppMgr().FindInstance(11)->Set("connectService", "");
    Content({"ORCL+a", "DEV+b", "ORCL+c"});
    auto ctx = Backup();
    TAVError err = ctx->PrepareContext();
    EXPECT_EQ(err.GetErrorStr(), "Oracle TNS service name is empty.");
    EXPECT_EQ(Reported().size(), 1u);
    EXPECT_EQ(ctx->GetInstanceRecords().size(), 2u);
    EXPECT_TRUE(Sim().HasLog("Loading properties for instance DEV with id 11 failed"));
}

TEST_F(OnDemandContextTest, SchedulerAndApplicationManagerFailures)
{
    struct Case {
        sim::CallName call;
        const char* failure;
    } cases[] = {
        {call::SchedularInterfaceNet::getBackupFilesList, "Getting On-Demand instance list from Varnhub failed."},
        {call::ClientApplicationList::getInstanceList,
         "ClientApplicationList::getInstanceList failed for fdId=1, clientId=2, appType=22."},
        // Unread, an on-demand instance would be backed up as a regular one.
        {call::OracleInstance::isOnDemand, "Query of instance property [isOnDemand] failed."},
    };
    for (const Case& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        SetUpScenario();
        Content({"ORCL+a"});
        auto ctx = Backup();
        Sim().Fail(c.call, 1);
        TAVError err = ctx->PrepareContext();
        EXPECT_EQ(err.GetErrorStr(), c.failure) << c.call;
        EXPECT_EQ(Reported().size(), 1u) << c.call;
    }
}

// option is the task option id the scheduler holds, value is its text, and streams is what both
// totals must return.
struct OnDemandStreamCase {
    const char* name;
    unsigned long long mode;
    int option;  // the option the scheduler holds, 0: none
    const char* value;
    int streams;
};
inline void PrintTo(const OnDemandStreamCase& c, std::ostream* os) { *os << c.name; }

class OnDemandStreamsTest : public OnDemandContextTest, public ::testing::WithParamInterface<OnDemandStreamCase> {};

TEST_P(OnDemandStreamsTest, BothTotalsGiveTheSchedulersNumber)
{
    const OnDemandStreamCase& c = GetParam();
    if (c.option)
        sim::Scheduler().SetTaskOption(c_jobId, c.option, c.value);
    auto ctx = Make<OnDemandContext>(c.mode, KY_APPTYPE_ORACLE, c_odSubclient);
    // Starting at -1 shows that each call wrote a value.
    int data = -1;
    int logs = -1;
    EXPECT_FALSE(ctx->GetTotalDataStreams(data).IsError());
    EXPECT_FALSE(ctx->GetTotalLogStreams(logs).IsError());
    EXPECT_EQ(data, c.streams);
    EXPECT_EQ(logs, c.streams);
}

// The data phase reads option 12, the logs phase option 13 and a backup without phase option 87.
// An unset option gives 1, while text that is not a number or overflows an int gives 0. Restore
// and browse jobs give 0. Leading blanks and trailing text are allowed, so " 6 streams" gives 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnDemandStreamsTest,
    ::testing::Values(OnDemandStreamCase{"data phase", C::eJmBackup | C::eJmDataPhase, 12, "4", 4},
                      OnDemandStreamCase{"data phase reads option 12 only", C::eJmBackup | C::eJmDataPhase, 13, "4", 1},
                      OnDemandStreamCase{"logs phase", C::eJmBackup | C::eJmLogsPhase, 13, " 6 streams", 6},
                      OnDemandStreamCase{"logs phase unread", C::eJmBackup | C::eJmLogsPhase, 0, "", 1},
                      OnDemandStreamCase{"backup without phase", C::eJmBackup, 87, "3", 3},
                      OnDemandStreamCase{"not a number", C::eJmBackup | C::eJmDataPhase, 12, "many", 0},
                      OnDemandStreamCase{"beyond an int", C::eJmBackup | C::eJmDataPhase, 12, "99999999999", 0},
                      OnDemandStreamCase{"restore", C::eJmRestore | C::eJmDataRestorePhase, 87, "3", 0},
                      OnDemandStreamCase{"browse", C::eJmListing, 0, "", 0}),
    CaseName());

// A failed option read counts as one stream, not an error, even though option 12 holds 8.
TEST_F(OnDemandContextTest, StreamOptionReadFailureGivesOneStream)
{
    sim::Scheduler().SetTaskOption(c_jobId, 12, "8");
    auto ctx = Make<OnDemandContext>(c_dataBackup, KY_APPTYPE_ORACLE, c_odSubclient);
    Sim().Fail(call::SchedularInterfaceNet::GetTaskOptionString, 1);
    int streams = 0;
    EXPECT_FALSE(ctx->GetODStreamNum(streams).IsError());
    EXPECT_EQ(streams, 1);
}

}  // namespace
