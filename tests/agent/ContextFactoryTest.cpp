/*
 * Tests for the agent's context factory, driven through OraAgentBase20::CreateContext and
 * CreateContextObject against a simulation that records each platform call and can make a chosen
 * call fail or answer "not set". The fixture makes a fresh system temp directory for each test and
 * names the trace file inside it. The tests cover when the factory writes that trace file, help
 * words, the concrete class picked for each application type and job mode, the values the words
 * carry into the context, restore tasks and who owns the event object. Each case either builds
 * argv from strings or goes through Create. The class that was made is named by KindOf, which
 * checks the most derived class first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include <boost/make_shared.hpp>

#include "appmgr/KYAppType.h"
#include "contexts/DctmContext.h"
#include "contexts/OnDemandContext.h"
#include "contexts/OnDemandContextRAC.h"
#include "contexts/RacContext.h"
#include "contexts/SAPHanaContext.h"
#include "contexts/SAPOracleContext.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

// Short alias so the job-mode bits read as C::eJm..., as in the OSC tests.
typedef OraBaseContext C;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ContextFactoryTest : public AgentFixture {
protected:
    // mkdir fails on an existing directory, so the assertion also requires that each test starts
    // without it. The trace path lies inside it, so no trace file is left over from another test.
    void SetUp() override
    {
        AgentFixture::SetUp();
        ASSERT_EQ(mkdir(m_systemTemp.c_str(), 0700), 0);
        m_trace = m_systemTemp + "/BrenvikDebug.log";
    }
    // A null event makes the factory create and initialise its own event object, as
    // TraceFileIsWrittenOnlyWhenItIsThere counts. Every call here uses full initialisation.
    boost::shared_ptr<OraBaseContext> Create(Words words, EvEvent* event = nullptr, unsigned long long callerMode = 0)
    {
        return OraAgentBase20::CreateContext(words.argc(), words.argv(), callerMode, "oraagent", event,
                                             eContextInitFull);
    }

    // Where the factory writes its trace. The tests expect a write only when a regular file
    // already exists at this path.
    std::string m_trace;
};

// All three runs pass no event, so the factory initialises an event of its own each time,
// including the run whose initialisation is made to fail. That gives the count of 3.
TEST_F(ContextFactoryTest, TraceFileIsWrittenOnlyWhenItIsThere)
{
    // "?" asks for help, so no context is made. With no file at the trace path, none is created
    // either.
    EXPECT_FALSE(Create({"agent", "?"}));
    EXPECT_NE(access(m_trace.c_str(), F_OK), 0);

    // The file now exists, so the factory writes to it. The earlier text is gone afterwards: each
    // run rewrites the trace from its start.
    std::ofstream(m_trace) << "an earlier run\n";
    EXPECT_FALSE(Create({"agent", "-help"}));
    EXPECT_EQ(ReadFile(m_trace), "Enter CreateContext\n");

    // The fault arms the next event initialisation. The trace shows the entry line and then the
    // failure, and no context comes back.
    Sim().Fail(sim::call::EvEvent::initialize);
    EXPECT_FALSE(Create({"agent", "BACKUP"}));
    EXPECT_EQ(ReadFile(m_trace), "Enter CreateContext\nEvEvent::Initialize failed\n");
    // Each call without an event object made and initialised its own.
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::initialize), 3u);
}

TEST_F(ContextFactoryTest, TraceFileIsNeverReachedThroughALinkOrAPipe)
{
    // The target stands for some other file of this user's. After each run it must still hold
    // "keep me", which shows that neither a symlink nor a hard link at the trace path is written
    // through.
    const std::string target = TempDir() + "/elsewhere";
    std::ofstream(target) << "keep me\n";
    ASSERT_EQ(symlink(target.c_str(), m_trace.c_str()), 0);
    EXPECT_FALSE(Create({"agent", "?"}));
    EXPECT_EQ(ReadFile(target), "keep me\n");

    ASSERT_EQ(unlink(m_trace.c_str()), 0);
    // A FIFO at the trace path: the run must return without writing to it or waiting on it.
    ASSERT_EQ(mkfifo(m_trace.c_str(), 0600), 0);
    // Nobody reads the pipe: a blocking open would hang here.
    EXPECT_FALSE(Create({"agent", "?"}));

    // A second name of another file of this user's is no trace file either.
    ASSERT_EQ(unlink(m_trace.c_str()), 0);
    // A hard link gives the same file a second name. It is a regular file, yet the factory must
    // still refuse it.
    ASSERT_EQ(link(target.c_str(), m_trace.c_str()), 0);
    EXPECT_FALSE(Create({"agent", "?"}));
    EXPECT_EQ(ReadFile(target), "keep me\n");
}

TEST_F(ContextFactoryTest, HelpGivesNoContext)
{
    // Help is honoured wherever "?" or "-help" stands among the words. No subclient lookup is
    // made, which shows the words are handled before any server record is asked for.
    EvEvent event;
    EXPECT_FALSE(Create({"agent", "BACKUP", "-a", "1:5", "?"}, &event));
    EXPECT_FALSE(Create({"agent", "-help", "BACKUP"}, &event));
    EXPECT_EQ(Sim().Count(sim::call::ApplicationId::getApplicationId), 0u);
}

}  // namespace

#include <functional>

#include "common/TaskOptionIds.h"
#include "contexts/OracleContext.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimJobManager.h"
#include "tests/support/ReadAnswers.h"

namespace {

// Bits of the restore task's table-restore flags option. TableRestoreFromTheRestoreTask sets them
// alone and together.
const int64_t c_tableRestoreFlag = taskopt::tablerestore::c_bitTableRestore;
const int64_t c_auxInstanceNamedFlag = taskopt::tablerestore::c_bitAuxiliaryNamed;
// Restore job id that the simulated job manager answers for. It matches the "1002" in the RESTORE
// words.
const long long c_restoreJobId = 1002;

// Turned into a plain function pointer per class for KindOf's table.
template <class Kind>
bool IsKindOf(OraBaseContext* raw)
{
    return dynamic_cast<Kind*>(raw) != nullptr;
}

// The concrete class behind a context, by name.
std::string KindOf(const boost::shared_ptr<OraBaseContext>& ctx)
{
    // A null context is named "none". A class that no row matches is named "other". The first row
    // that matches wins, so a class must come before any class it derives from, or its base's name
    // would be reported.
    if (!ctx)
        return "none";
    // Most derived first: the Oracle family derives from OracleContext.
    const std::pair<const char*, bool (*)(OraBaseContext*)> kinds[] = {
        {"OnDemandContextRAC", IsKindOf<OnDemandContextRAC>},
        {"RacContext", IsKindOf<RacContext>},
        {"OnDemandContext", IsKindOf<OnDemandContext>},
        {"SAPOracleContext", IsKindOf<SAPOracleContext>},
        {"DctmContext", IsKindOf<DctmContext>},
        {"SAPHanaContext", IsKindOf<SAPHanaContext>},
        {"OracleContext", IsKindOf<OracleContext>},
    };
    for (const auto& kind : kinds)
        if (kind.second(ctx.get()))
            return kind.first;
    return "other";
}

// One row of ContextPerApplicationType. arrange runs before the factory is called. kind is the
// expected class name, or "none" when no context should come back. appType is checked only when a
// context is made.
struct FactoryCase {
    const char* name;
    std::function<void()> arrange;
    std::vector<const char*> words;  // after the program name; empty: an argument-less run
    unsigned long long callerMode;
    ContextInitType_t initType;
    const char* kind;
    KYAppType appType;
    const char* log;  // a line the case leaves, or null
};
// Lets gtest print a failing case by its name rather than as raw bytes.
inline void PrintTo(const FactoryCase& c, std::ostream* os) { *os << c.name; }

// Derives from ContextFactoryTest so its SetUp, with the temp directory, runs for every row.
class ContextObjectTest : public ContextFactoryTest, public ::testing::WithParamInterface<FactoryCase> {};

// Builds argv from the program name "agent" followed by the row's words. The char pointers point
// into texts, which stays alive until the call returns. An empty word list gives an argument-less
// run, whose job comes only from callerMode.
TEST_P(ContextObjectTest, ContextPerApplicationType)
{
    const FactoryCase& c = GetParam();
    if (c.arrange)
        c.arrange();
    std::vector<std::string> texts{"agent"};
    texts.insert(texts.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(&text[0]);
    EvEvent event;
    const boost::shared_ptr<OraBaseContext> ctx = OraAgentBase20::CreateContext(
        static_cast<int>(argv.size()), argv.data(), c.callerMode, "oraagent", &event, c.initType);
    EXPECT_EQ(KindOf(ctx), c.kind);
    if (ctx) {
        EXPECT_EQ(ctx->GetAppType(), c.appType);
    }
    if (c.log) {
        EXPECT_TRUE(Sim().HasLog(c.log)) << c.log;
    }
}

// Marks instance 7 on-demand in the simulated application manager. A backup of subclient 1:5 then
// gets OnDemandContext, while a restore keeps OracleContext.
void OnDemandInstance() { sim::AppMgr().FindInstance(7)->Set("onDemand", "1"); }

// Fills restore job 1002's source application type and destination client, which the factory reads
// from the restore task when the words give no subclient.
void RestoreTask(int64_t appType, int64_t destClientId)
{
    sim::JobManager().SetId(c_restoreJobId, "srcAppType", appType).SetId(c_restoreJobId, "destClientId", destClientId);
}
void OracleRestoreTask() { RestoreTask(KY_APPTYPE_ORACLE, 2); }
void RacRestoreTask() { RestoreTask(KY_APPTYPE_ORACLE_RAC, 2); }
// Client 2, the destination, is also a RAC node. This turns a RAC restore's context into
// RacContext.
void RacRestoreOntoARacNode()
{
    RacRestoreTask();
    sim::AppMgr().FindClient(2)->rac = true;
}
// Adds subclient 6 under instance 70, which this arrangement gives no record, so the instance
// lookup for 1:6 fails.
void HanaSubclientWithoutInstance() { sim::AppMgr().AddSubclient(6, 70).appType = KY_APPTYPE_SAP_HANA; }
// Subclient 6 belongs to a MySQL instance. The table expects the same instance-lookup failure as a
// HANA subclient with no instance.
void SubclientOfAnotherDatabase()
{
    sim::AppMgr().AddInstance(71, 2, KY_APPTYPE_MYSQL, "my1");
    sim::AppMgr().AddSubclient(6, 71);
}

// Short names that keep the table's rows aligned.
const unsigned long long c_backup = OraBaseContext::eJmBackup;
const unsigned long long c_restore = OraBaseContext::eJmRestore;
const ContextInitType_t c_fullInit = eContextInitFull;
const ContextInitType_t c_basic = eContextInitBasic;
const KYAppType c_oracle = KY_APPTYPE_ORACLE;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ContextObjectTest,
    ::testing::Values(
        FactoryCase{"backup of a subclient",                         nullptr,                {"BACKUP", "-a", "1:5"},
                    0,         c_fullInit, "OracleContext", c_oracle,              "Got instance Id = [7]"},
        FactoryCase{"backup of an on-demand instance",               OnDemandInstance,       {"BACKUP", "-a", "1:5"},
                    0,         c_fullInit, "OnDemandContext", c_oracle,            "Oracle AppType"},
        FactoryCase{"restore of an on-demand instance",              OnDemandInstance,       {"RESTORE", "1002", "-p", "2", "-a", "1:5"},
                    0,         c_fullInit, "OracleContext", c_oracle,              nullptr},
        FactoryCase{"restore task names the type",                   OracleRestoreTask,      {"RESTORE", "1002", "-p", "2"},
                    0,         c_fullInit, "OracleContext", c_oracle,              "restore task created"},
        FactoryCase{"RAC restore onto a client that is no RAC node", RacRestoreTask,         {"RESTORE", "1002", "-p", "2"},
                    0,         c_fullInit, "OracleContext", c_oracle,              "destClientId=[2]"},
        FactoryCase{"RAC restore onto a RAC node",                   RacRestoreOntoARacNode, {"RESTORE", "1002", "-p", "2"},
                    0,         c_fullInit, "RacContext",    KY_APPTYPE_ORACLE_RAC, "control host"},
        FactoryCase{"argument-less backup",                          nullptr,                {},
                    c_backup,  c_fullInit, "OracleContext", c_oracle,              "Third party job.. skipping on-demand check here"},
        FactoryCase{"argument-less restore",                         nullptr,                {},
                    c_restore, c_fullInit, "OracleContext", c_oracle,              "Third party restore job..."},
        FactoryCase{"mysql on a basic initialisation",               nullptr,                {"QUERY_LEVEL", "-at", "104"},
                    0,         c_basic,    "OracleContext", KY_APPTYPE_MYSQL,      "MySQL AppType"},
        FactoryCase{"auto-discovery keeps an unsupported type",      nullptr,                {"DISCOVER", "-autodiscover", "-at", "42"},
                    0,         c_fullInit, "none",          0,                     "context object not assigned.Fatal error."},
        FactoryCase{"auto-discovery without a type",                 nullptr,                {"DISCOVER", "-autodiscover"},
                    0,         c_fullInit, "OracleContext", c_oracle,              "AppType not received yet making it Oracle"},
        FactoryCase{"cross-check of an instance",                    nullptr,                {"CROSSCHECK", "-ins", "7"},
                    0,         c_fullInit, "OracleContext", c_oracle,              "CrossCheck Got instance Id = [7]"},
        FactoryCase{"cross-check of an unknown instance",            nullptr,                {"CROSSCHECK", "-ins", "99"},
                    0,         c_fullInit, "none",          0,                     "Lookup failed for Instance. Unable to get instance with Id=[99]"},
        FactoryCase{"unknown subclient",                             nullptr,                {"BACKUP", "-a", "1:99"},
                    0,         c_fullInit, "none",          0,                     "cannot create get valid ApplicationId object with [1:99] args"},
        FactoryCase{"sap hana subclient without an instance",        HanaSubclientWithoutInstance, {"BACKUP", "-a", "1:6"},
                    0,         c_fullInit, "none",          0,                     "Lookup failed for Instance. Unable to get instance of sub-clientwith fdId=1,appid=6"},
        FactoryCase{"subclient of a database that is not Oracle",    SubclientOfAnotherDatabase,   {"BACKUP", "-a", "1:6"},
                    0,         c_fullInit, "none",          0,                     "Lookup failed for Instance. Unable to get instance of sub-clientwith fdId=1,appid=6"},
        FactoryCase{"cross-check script",                            nullptr,                {"-runcrosscheck", "-script", "/nowhere/s1"},
                    0,         c_fullInit, "none",          0,                     "Error reading script from file [/nowhere/s1]"}),
    CaseName());
// clang-format on

TEST_F(ContextFactoryTest, ContextCarriesTheWordsValues)
{
    EvEvent event;
    // "-a 1:5" gives fendral 1 and subclient 5. Instance 7 comes from the server's records for
    // that subclient, "-j" sets the job id, "-cl" the client id and "-chg" the RAC instance id.
    // The caller mode eJmExecutableMode is ORed into the job mode the words produce.
    Words words{"agent", "BACKUP", "-a",  "1:5", "-j",   "1001", "-cn",     "cl1",  "-vh",  "vh.given",
                "-vm",   "vm1",    "-cl", "2",   "-chg", "3",    "-volRst", "-cdm", "-data"};
    const boost::shared_ptr<OraBaseContext> ctx = OraAgentBase20::CreateContext(
        words.argc(), words.argv(), OraBaseContext::eJmExecutableMode, "oraagent", &event, eContextInitFull);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->GetJobMode(), C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot | C::eJmExecutableMode);
    EXPECT_EQ(ctx->GetJobId(), 1001);
    EXPECT_EQ(ctx->GetFendralId(), 1);
    EXPECT_EQ(ctx->GetSubclientId(), 5);
    EXPECT_EQ(ctx->GetInstanceId(), 7);
    EXPECT_EQ(ctx->GetClientId(), 2u);
    EXPECT_EQ(ctx->GetClientName(), "cl1");
    EXPECT_EQ(ctx->GetVHName(), "vh.given");
    EXPECT_EQ(ctx->GetVMName(), "vm1");
    EXPECT_EQ(ctx->GetRacInstanceId(), 3);
    EXPECT_TRUE(ctx->IsBLBVolumeLevelRestore());
    EXPECT_TRUE(ctx->IsCDMBkp());
    EXPECT_EQ(ctx->GetEvent(), &event);
    EXPECT_NE(ctx->GetOracleInstance(), nullptr);
    EXPECT_NE(ctx->GetApplicationId(), nullptr);
    EXPECT_NE(ctx->GetOracleProp(), nullptr);
    EXPECT_NE(ctx->GetContextPrivate(), nullptr);
}

// The on-demand mark comes from instance 7's record. Job 1002 and the restore data phase come from
// the RESTORE words.
TEST_F(ContextFactoryTest, RestoreContextHoldsItsTaskAndOnDemandMark)
{
    OnDemandInstance();
    EvEvent event;
    Words words{"agent", "RESTORE", "1002", "-p", "2", "-a", "1:5"};
    const boost::shared_ptr<OraBaseContext> ctx =
        OraAgentBase20::CreateContext(words.argc(), words.argv(), 0, "oraagent", &event, eContextInitFull);
    ASSERT_TRUE(ctx);
    EXPECT_TRUE(ctx->IsOnDemand());
    EXPECT_EQ(ctx->GetJobId(), 1002);
    EXPECT_EQ(ctx->GetJobMode(), C::eJmRestore | C::eJmDataRestorePhase);
    EXPECT_EQ(ctx->GetRstTask(), nullptr);  // found by the subclient, not by the task
}

// Only the table-restore bit of the option sets eJmTableRestore. The auxiliary-instance bit on its
// own leaves the mode bit clear. Without "-a", the context is found through the task, so each
// context holds the restore task.
TEST_F(ContextFactoryTest, TableRestoreFromTheRestoreTask)
{
    struct Case {
        const char* name;
        int64_t option;
        unsigned long long tableBit;
    } cases[] = {
        {"table restore", c_tableRestoreFlag, C::eJmTableRestore},
        {"table restore with an auxiliary instance", c_tableRestoreFlag | c_auxInstanceNamedFlag, C::eJmTableRestore},
        {"no table restore", c_auxInstanceNamedFlag, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreTask(KY_APPTYPE_ORACLE, 2);
        sim::JobManager().SetOption(c_restoreJobId, taskopt::tablerestore::c_optTableRestoreFlags, c.option);
        EvEvent event;
        Words words{"agent", "RESTORE", "1002", "-p", "2"};
        const boost::shared_ptr<OraBaseContext> ctx =
            OraAgentBase20::CreateContext(words.argc(), words.argv(), 0, "oraagent", &event, eContextInitFull);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->GetJobMode() & C::eJmTableRestore, c.tableBit);
        EXPECT_NE(ctx->GetRstTask(), nullptr);
    }
}

// The factory owns the event it made, and that event stays reachable through the context's last
// remaining holder. A single initialisation shows it was not made again for the copy.
TEST_F(ContextFactoryTest, EventObjectTheFactoryMadeLivesWithTheContext)
{
    Words words{"agent", "BACKUP", "-a", "1:5"};
    boost::shared_ptr<OraBaseContext> ctx =
        OraAgentBase20::CreateContext(words.argc(), words.argv(), 0, "oraagent", nullptr, eContextInitFull);
    ASSERT_TRUE(ctx);
    ASSERT_NE(ctx->GetEvent(), nullptr);
    boost::shared_ptr<OraBaseContext> copy = ctx;
    ctx.reset();
    // Still usable through the last holder; the sanitizer build checks the release.
    copy->GetEvent()->Debug("test", "still here");
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::initialize), 1u);
}

// CreateContextObject takes the job mode by reference and may clear bits, so each row gives both
// the class and the mode afterwards. The on-demand class is picked only for a backup or a RAC
// discovery. An on-demand restore gets the normal class, and MySQL ignores the on-demand flag. A
// RAC context on a host that does not control the job loses backup and run but keeps the data
// phase, unless it is on-demand.
TEST_F(ContextFactoryTest, ConcreteClassPerApplicationType)
{
    using C = OraBaseContext;
    const unsigned long long keep = C::eJmDataPhase;
    struct Case {
        const char* name;
        unsigned long appType;
        unsigned long long jobMode;
        bool onDemand;
        bool controlHost;
        const char* kind;
        unsigned long long modeAfter;
    };
    const Case cases[] = {
        {"oracle 22", KY_APPTYPE_ORACLE, C::eJmBackup, false, true, "OracleContext", C::eJmBackup},
        {"oracle 2", KY_APPTYPE_ORACLE_OLD, C::eJmBackup, false, true, "OracleContext", C::eJmBackup},
        {"oracle 23", KY_APPTYPE_ORACLE_ALT, C::eJmBackup, false, true, "OracleContext", C::eJmBackup},
        {"on-demand oracle backup", KY_APPTYPE_ORACLE, C::eJmBackup, true, true, "OnDemandContext", C::eJmBackup},
        {"on-demand oracle restore", KY_APPTYPE_ORACLE, C::eJmRestore, true, true, "OracleContext", C::eJmRestore},
        {"sap for oracle", KY_APPTYPE_SAP_ORACLE, C::eJmBackup, false, true, "SAPOracleContext", C::eJmBackup},
        {"on-demand sap backup", KY_APPTYPE_SAP_ORACLE, C::eJmBackup, true, true, "OnDemandContext", C::eJmBackup},
        {"on-demand sap restore", KY_APPTYPE_SAP_ORACLE, C::eJmRestore, true, true, "SAPOracleContext", C::eJmRestore},
        {"sap hana", KY_APPTYPE_SAP_HANA, C::eJmBackup, false, true, "SAPHanaContext", C::eJmBackup},
        {"documentum", KY_APPTYPE_DOCUMENTUM, C::eJmBackup, false, true, "DctmContext", C::eJmBackup},
        {"mysql", KY_APPTYPE_MYSQL, C::eJmBackup, true, true, "OracleContext", C::eJmBackup},
        {"rac on the control host", KY_APPTYPE_ORACLE_RAC, C::eJmBackup | C::eJmRun | keep, false, true, "RacContext",
         C::eJmBackup | C::eJmRun | keep},
        {"rac elsewhere loses run, backup and restore", KY_APPTYPE_ORACLE_RAC, C::eJmBackup | C::eJmRun | keep, false,
         false, "RacContext", keep},
        {"on-demand rac backup elsewhere keeps its bits", KY_APPTYPE_ORACLE_RAC, C::eJmBackup | C::eJmRun, true, false,
         "OnDemandContextRAC", C::eJmBackup | C::eJmRun},
        {"on-demand rac discovery", KY_APPTYPE_ORACLE_RAC, C::eJmDiscover, true, true, "OnDemandContextRAC",
         C::eJmDiscover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long long jobMode = c.jobMode;
        boost::shared_ptr<OraBaseContext> holder;
        // The 42 is passed unchanged in every row. IsOnDemand is then checked against the class
        // name: true exactly when the name starts with "OnDemand".
        OraAgentBase20::CreateContextObject(jobMode, holder, c.appType, 42, c.onDemand, c.controlHost);
        EXPECT_EQ(KindOf(holder), c.kind);
        EXPECT_EQ(jobMode, c.modeAfter);
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->IsOnDemand(), std::string(c.kind).rfind("OnDemand", 0) == 0);
    }
}

TEST_F(ContextFactoryTest, UnsupportedTypeLeavesTheHolderAsItWas)
{
    // Type 42 has no context class. The holder must still point to the OracleContext it was given,
    // not be reset, and the refusal is logged.
    unsigned long long jobMode = OraBaseContext::eJmBackup;
    boost::shared_ptr<OraBaseContext> holder = boost::make_shared<OracleContext>();
    OraBaseContext* const before = holder.get();
    OraAgentBase20::CreateContextObject(jobMode, holder, 42, 0, false, true);
    EXPECT_EQ(holder.get(), before);
    EXPECT_TRUE(Sim().HasLog("AppType not supported"));
}

}  // namespace

#include "appmgr/OracleRacInstanceInfo.h"

namespace {

// A record the factory asks about that cannot be read gives no context: a
// preset in its place would pick another context class, destination or
// restore kind. A value the record does not hold leaves the preset to pick.
TEST_F(ContextFactoryTest, ReadsFailedGiveNoContextNotSetKeepThePreset)
{
    // A SAP for Oracle subclient. A failed type read would otherwise fall to a preset type and
    // pick OracleContext.
    const auto sapSubclient = [] { sim::AppMgr().FindSubclient(5)->appType = KY_APPTYPE_SAP_ORACLE; };
    // Subclient 6 under a HANA instance 72, so the factory reads the subclient's instance id.
    const auto hanaSubclient = [] {
        sim::AppMgr().AddInstance(72, 2, KY_APPTYPE_SAP_HANA, "hdb");
        sim::AppMgr().AddSubclient(6, 72).appType = KY_APPTYPE_SAP_HANA;
    };
    const auto racRestore = [] { RestoreTask(KY_APPTYPE_ORACLE_RAC, 2); };
    // Only with client 2 marked RAC does the restore task's type decide between RacContext and
    // OracleContext.
    const auto racRestoreOntoRacNode = [] {
        RestoreTask(KY_APPTYPE_ORACLE_RAC, 2);
        sim::AppMgr().FindClient(2)->rac = true;
    };
    // A table restore from a RAC source with a node on the destination client:
    // the RAC client becomes the control host.
    const auto racTableRestore = [] {
        RestoreTask(KY_APPTYPE_ORACLE, 2);
        sim::JobManager()
            .SetOption(c_restoreJobId, taskopt::tablerestore::c_optTableRestoreFlags, c_tableRestoreFlag)
            .SetId(c_restoreJobId, "srcClientId", 2)
            .SetId(c_restoreJobId, "srcInstanceId", 7);
        sim::AppMgr().FindClient(2)->rac = true;
        OracleRacInstanceInfo node;
        node.m_clientId = 2;
        sim::AppMgr().FindInstance(7)->AddRacNode(node);
    };
    // restoreAs22 also names type 22 in the words. This is the preset that a "not set" answer from
    // the task's type read leaves standing.
    const std::vector<const char*> backup{"BACKUP", "-a", "1:5", "-at", "22"};
    const std::vector<const char*> restore{"RESTORE", "1002", "-p", "2"};
    const std::vector<const char*> restoreAs22{"RESTORE", "1002", "-p", "2", "-at", "22"};
    // call and nth name the platform call to fault. line is the log line the failed read must
    // leave.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<const char*> words;
        sim::CallName call;
        int nth;
        const char* line;
        const char* notSet;  // the context a value not set gives (its preset stands); null: no such row
    };
    // clang-format off
    const Case cases[] = {
        {"subclient's type", sapSubclient, backup, call::ApplicationId::getAppType, 1,
         "Query of the application type of [1:5] failed", nullptr},
        {"sap hana subclient's instance id", hanaSubclient, {"BACKUP", "-a", "1:6"}, call::Instance::getInstanceId, 1,
         "Query of the instance id of [1:6] failed", nullptr},
        {"on-demand setting", OnDemandInstance, backup, call::OracleInstance::isOnDemand, 1,
         "Query of the instance's on-demand setting failed", "OracleContext"},
        {"on-demand setting of a cross-check", OnDemandInstance, {"CROSSCHECK", "-ins", "7"},
         call::OracleInstance::isOnDemand, 1, "Query of the instance's on-demand setting failed", "OracleContext"},
        {"destination client", racRestore, restore, call::EvRstTask::getDestClientId, 1,
         "Query of the restore task's destination client failed", "RacContext"},
        {"restore task's type", racRestoreOntoRacNode, restoreAs22, call::EvRstTask::getSrcAppType, 1,
         "Query of the restore task's application type failed", "OracleContext"},
        {"destination client lookup", racRestore, restore, call::KYClient::lookup, 1,
         "Query of destination client [2] failed", nullptr},
        {"destination client's RAC question", racRestore, restore, call::KYClient::isRacClient, 1,
         "Query of destination client [2] failed", nullptr},
        {"table-restore option", racTableRestore, restore, call::EvRstTask::getInt64Option, 1,
         "Query of restore option [120005] failed", "OracleContext"},
        {"source client", racTableRestore, restore, call::EvRstTask::getSrcClientId, 1,
         "Query of the restore task's source client or instance failed", "OracleContext"},
        // Not set: instance 0, whose RAC nodes the server cannot list, so no context either.
        {"source instance", racTableRestore, restore, call::EvRstTask::getSrcInstanceId, 1,
         "Query of the restore task's source client or instance failed", "none"},
        {"source client's RAC question", racTableRestore, restore, call::KYClient::isRacClient, 1,
         "Failed to look up clientid [2]", nullptr},
        {"source instance's RAC nodes", racTableRestore, restore, call::OracleRacInstance::getRacInstanceList, 1,
         "Query of the RAC nodes of srcInstanceId [7] failed", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts{"agent"};
        texts.insert(texts.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // argv is built once per case, and texts outlives every create in this iteration.
        for (auto& text : texts)
            argv.push_back(&text[0]);
        EvEvent event;
        // Each arrange resets the simulation, so call counts start at zero and only the case's own
        // records are seeded.
        const auto arrange = [&] {
            Sim().Reset();
            SeedBase();
            c.arrange();
        };
        const auto create = [&] {
            return OraAgentBase20::CreateContext(static_cast<int>(argv.size()), argv.data(), 0, "oraagent", &event,
                                                 eContextInitFull);
        };
        arrange();
        // Unfaulted, the records give a context.
        EXPECT_TRUE(create());
        // The unfaulted run has already made some calls to c.call, so the fault is armed at that
        // count plus nth. If the first create made 2 getAppType calls, Fail(..., 3) hits the first
        // such call of the next create.
        Sim().Fail(c.call, static_cast<int>(Sim().Count(c.call)) + c.nth);
        EXPECT_EQ(KindOf(create()), "none");
        EXPECT_TRUE(Sim().HasLog(c.line)) << c.line;
        // Checks the armed fault was actually reached, so a "none" cannot come from some other
        // cause.
        ExpectArmedFaultsFired();
        if (!c.notSet)
            continue;
        // Not set: the preset stands and picks the context.
        arrange();
        // The read now succeeds but answers "not set". The factory keeps its preset, picks
        // c.notSet, and logs no failure line.
        Sim().Fail(c.call, c.nth, readanswer::c_notSet);
        EXPECT_EQ(KindOf(create()), c.notSet);
        EXPECT_FALSE(Sim().HasLog(c.line)) << c.line;
        ExpectArmedFaultsFired();
    }
}

}  // namespace
