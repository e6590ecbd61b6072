// What both agents do alike after a backup: ask Oracle for the next change and
// the backup's time, hand the job manager the backup parameters, turn a
// third-party job's level to incremental when asked, and fail the step when
// Oracle or the job manager refuses; and the step's sweep.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "agentshared/OraInfoText.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "tests/agent/OraInfoTestSupport.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/TimeZoneGuard.h"
#include "tests/support/VariablesUnsetAtEnd.h"
#include "util/standin/KyVirtualClock.h"

namespace {

namespace call = sim::call;

const char* const c_serverVhName = "vh.example.com";
const char* const c_bkpLevelVariable = "KyOraBkpLvl";
const char* const c_convertLevelParam = "JMOracleIsToConvert3rdPartyBkpLevel";

// Replaces a text the older agent owns; null leaves none.
void Replace(char*& member, const char* text)
{
    delete[] member;
    member = nullptr;
    if (!text)
        return;
    member = new char[std::strlen(text) + 1];
    std::strcpy(member, text);
}

template <class Kind>
struct PostBackupOf;

// The newer agent: the job and what it learns live in the context; it also
// asks for the control-file piece, and its executables run the whole step.
template <>
struct PostBackupOf<NewerAgent> {
    static constexpr const char* c_noDate = "";
    static std::vector<std::string> AfterTheStep() { return {"B H"}; }
    // A job-manager backup of the fixture's instance; `known`: its Oracle
    // properties are loaded already.
    static void StartBackup(TestAgent& agent, EvEvent& event, bool logs, bool known)
    {
        auto* ctx = new TestContext();
        ctxtest::DescribeJob(*ctx, event, C::eJmBackup | (logs ? C::eJmLogsPhase : C::eJmDataPhase));
        ctx->SetInstanceId(ctxtest::c_instanceId);
        ctx->SetRunStatus(eRunStatusJobManager);
        ctx->SetVHName(c_serverVhName);
        ctx->SetLastArchFileName("last");
        if (known) {
            ctx->AllocateOracleProp();
            OracleProp_t& prop = *ctx->GetOracleProp();
            prop.m_oracleHome = "/u01/home";
            prop.m_sid = "ORCL";
            prop.m_connectUser = "/";
            prop.m_oraOSUser = "oracle";
        }
        agent.m_context.reset(ctx);
    }
    static int Step(TestAgent& agent) { return agent.DoPostBackupBrowse(); }
    static std::string Date(const TestAgent& agent) { return agent.m_context->GetArchFileBkpDate(); }
    // The date the backup parameters carry: cut at the comma.
    static constexpr const char* c_reportedDate = "14-DEC-26";
    // A full backup of a command-id run, the run whose level may be converted;
    // no first archive file is an empty name.
    static void ThirdParty(TestAgent& agent, const char* firstArch)
    {
        auto& ctx = static_cast<TestContext&>(*agent.m_context);
        ctx.SetRunStatus(eRunStatusCommandId);
        ctx.SetFirstArchFileName(firstArch ? firstArch : "");
        ctx.SetBkpLevel(KYBKPLEVEL_FULL);
    }
    static int Level(const TestAgent& agent) { return agent.m_context->GetBkpLevel(); }
};

// The older agent: the job and what it learns live in its own members, and
// its executables call the step's own part.
template <>
struct PostBackupOf<OlderAgent> {
    static constexpr const char* c_noDate = "(none)";
    static std::vector<std::string> AfterTheStep() { return {}; }
    static void StartBackup(TestLegacyAgent& agent, EvEvent& event, bool logs, bool known)
    {
        agent.SetEvent(&event);
        agent.m_backup = OraAgentBase::c_roleBackup;
        agent.m_initArgs.jobId = ctxtest::c_jobId;
        agent.m_initArgs.instanceId = ctxtest::c_instanceId;
        agent.m_initArgs.appType = KY_APPTYPE_ORACLE;
        std::strcpy(agent.m_initArgs.serverName, c_serverVhName);
        agent.m_logsBackup = logs;
        Replace(agent.m_lastArchFName, "last");
        if (known) {
            Replace(agent.m_oraUser, "oracle");
            Replace(agent.m_oraHome, "/u01/home");
            Replace(agent.m_oraSID, "ORCL");
            Replace(agent.m_oraConnect, "/");
        }
    }
    static int Step(TestLegacyAgent& agent) { return agent.PostBrowse(); }
    static std::string Date(const TestLegacyAgent& agent)
    {
        return agent.m_archFileBkupDate ? agent.m_archFileBkupDate : c_noDate;
    }
    // The whole date, number and all.
    static constexpr const char* c_reportedDate = "14-DEC-26,1765706400";
    // A full backup; a job-manager run converts too: the older agent looks at
    // the first archive file alone.
    static void ThirdParty(TestLegacyAgent& agent, const char* firstArch)
    {
        agent.m_startedByJobManager = true;
        agent.m_backupLevel = KYBKPLEVEL_FULL;
        Replace(agent.m_firstArchFName, firstArch);
    }
    static int Level(const TestLegacyAgent& agent) { return agent.m_backupLevel; }
};

template <class Kind>
class SharedPostBackupTest : public BothAgentsFixture<Kind> {
protected:
    using Of = PostBackupOf<Kind>;

    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        KyVirtualClock::Enable(OraInfoFixture::c_nowMs);
        OraInfoFixture::DescribeInstance(this->InstanceRecord());
    }
    // Oracle's answers to every request of the step, of either agent.
    static void ScriptAnswers(const std::string& nextChange = "4711")
    {
        for (const char* request : {"P O", "N O", "P E", "G O", "H O", "Z O"})
            sim::OraInfo().AnswerRequest(request, nextChange);
        for (const char* request : {"V ", "W O", "R "})
            sim::OraInfo().AnswerRequest(request, "14-DEC-26,1765706400");
        sim::OraInfo().AnswerRequest("B H", "c-1234-ctl").AnswerRequest("Q ", "1");
    }
    // The first arguments handed to a call, in order, from the `from`th call on.
    std::vector<std::string> Args(const sim::CallName& name, size_t from = 0)
    {
        const std::vector<std::string> all = this->Requests(name);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                        all.end());
    }
    std::vector<std::string> Parameters() { return Args(call::KYBkpJobClient::setOraBackupParameters); }

    TimeZoneGuard zone{OraInfoFixture::c_zone};
};

TYPED_TEST_SUITE(SharedPostBackupTest, BothAgents, AgentKindName);

TYPED_TEST(SharedPostBackupTest, LogBackupWithoutNextChangeReportsNothing)
{
    using Of = PostBackupOf<TypeParam>;
    Of::StartBackup(this->agent, this->event, true, true);
    ASSERT_EQ(this->agent.JobObjectInitialize(0), 0);
    this->ScriptAnswers("");
    ASSERT_EQ(Of::Step(this->agent), 0);
    EXPECT_TRUE(this->Sim().HasLog("Next SCN is empty"));
    std::vector<std::string> asked{"N O"};
    for (const std::string& request : Of::AfterTheStep())
        asked.push_back(request);
    EXPECT_EQ(this->Args(call::OraInfoBase::GetInfo), asked);
    EXPECT_EQ(Of::Date(this->agent), Of::c_noDate);
    EXPECT_TRUE(this->Parameters().empty());
}

TYPED_TEST(SharedPostBackupTest, RefusedUpdateFailsTheStep)
{
    using Of = PostBackupOf<TypeParam>;
    Of::StartBackup(this->agent, this->event, false, true);
    ASSERT_EQ(this->agent.JobObjectInitialize(0), 0);
    this->ScriptAnswers();
    this->Sim().Fail(call::KYBkpJobClient::updateInfo);
    EXPECT_EQ(Of::Step(this->agent), -1);
    EXPECT_TRUE(this->Sim().HasLog("m_jobObject->updateInfo() failed"));
}

// Oracle's error fails the step with the request's own first error, and where
// Oracle gave a code, the code is the job's pending reason.
TYPED_TEST(SharedPostBackupTest, FailedRequestsFailTheStep)
{
    using Of = PostBackupOf<TypeParam>;
    const struct {
        const char* failing;
        bool logs;
        const char* firstErr;
        std::vector<std::string> pendingCodes;  // in hex
    } cases[] = {
        {"P O", false, "GetInfo() failed:", {"0x3f5"}},
        {"R ", false, "GetArchFileBkupDate() failed", {}},
        {"V ", true, "GetInfo() failed inf.GetOraErrCode()=1013", {"0x3f5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        typename TypeParam::Agent one;
        Of::StartBackup(one, this->event, c.logs, true);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        sim::OraInfo().Reset();
        this->ScriptAnswers();
        sim::OraInfo().AnswerRequestError(c.failing, 1013, "ORA-01013: user requested cancel");
        const size_t before = this->Sim().Count(call::KYJobClient::setPendingCauseAndEvent);
        EXPECT_EQ(Of::Step(one), -1);
        EXPECT_NE(std::string(one.m_firstErr).find(c.firstErr), std::string::npos) << one.m_firstErr;
        EXPECT_EQ(this->Args(call::KYJobClient::setPendingCauseAndEvent, before), c.pendingCodes);
    }
}

// The instance's Oracle properties not known yet: the step reads them from
// the instance's record before it connects.
TYPED_TEST(SharedPostBackupTest, LoadsTheInstanceParametersWhenUnknown)
{
    using Of = PostBackupOf<TypeParam>;
    Of::StartBackup(this->agent, this->event, false, false);
    this->ScriptAnswers();
    EXPECT_EQ(Of::Step(this->agent), 0);
    const auto init = this->Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<std::string>{"/u01/home", "ORCL", "oracle"}));
}

// ---- Level of a third-party job ----

// The job manager's parameter asks RMAN for the level of the first archive
// file (its answer becomes the job's level); else the environment's word
// alone ("1") turns the job incremental. A change goes out after the step's
// report, with an update of its own.
TYPED_TEST(SharedPostBackupTest, LevelConversion)
{
    using Of = PostBackupOf<TypeParam>;
    const std::string incremental = std::to_string(KYBKPLEVEL_INCR);
    const int full = KYBKPLEVEL_FULL;
    const struct {
        const char* name;
        const char* firstArch;    // null: none
        const char* globalParam;  // null: not set
        const char* env;          // null: not set
        const char* rmanLevel;
        std::vector<std::string> levelRequests;
        std::vector<std::string> changes;
        int level;  // the job's level afterwards
    } cases[] = {
        // clang-format off
        {"RMAN says incremental",            "arch_1", "1",     nullptr, "1", {"Q arch_1"}, {incremental}, 1},
        {"parameter not zero",               "arch_1", "7",     nullptr, "1", {"Q arch_1"}, {incremental}, 1},
        {"RMAN says full",                   "arch_1", "1",     nullptr, "0", {"Q arch_1"}, {},            0},
        {"RMAN says full over the environment", "arch_1", "1",  "1",     "0", {"Q arch_1"}, {},            0},
        {"environment says incremental",     "arch_1", nullptr, "1",     "1", {},           {incremental}, full},
        {"parameter zero, environment one",  "arch_1", "0",     "1",     "1", {},           {incremental}, full},
        {"environment zero one",             "arch_1", nullptr, "01",    "1", {},           {},            full},
        {"environment two",                  "arch_1", nullptr, "2",     "1", {},           {},            full},
        {"no word",                          "arch_1", nullptr, nullptr, "1", {},           {},            full},
        {"no first archive file",            nullptr,  "1",     "1",     "1", {},           {},            full},
        {"empty first archive file",         "",       "1",     "1",     "1", {},           {},            full},
        // clang-format on
    };
    const VariablesUnsetAtEnd unset{c_bkpLevelVariable};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        OraInfoFixture::DescribeInstance(this->InstanceRecord());
        if (c.globalParam)
            sim::AppMgr().SetGlobalParam(c_convertLevelParam, c.globalParam);
        if (c.env)
            setenv(c_bkpLevelVariable, c.env, 1);
        else
            unsetenv(c_bkpLevelVariable);
        typename TypeParam::Agent one;
        Of::StartBackup(one, this->event, false, true);
        Of::ThirdParty(one, c.firstArch);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        this->ScriptAnswers();
        sim::OraInfo().AnswerRequest("Q ", c.rmanLevel);
        this->SkipCalls();
        EXPECT_EQ(one.PostBrowse(), 0) << one.m_firstErr;
        EXPECT_EQ(this->Args(call::OraInfoBase::GetArchFileBkupLevel), c.levelRequests);
        EXPECT_EQ(this->Args(call::KYBkpJobClient::changeBkpLevelTo), c.changes);
        EXPECT_EQ(Of::Level(one), c.level);
        std::vector<sim::ExpectedCall> expected = {
            {call::KYBkpJobClient::setOraBackupParameters,
             std::string(Of::c_reportedDate) + OraInfoText::c_parameterSeparator + "4711"},
            {call::KYBkpJobClient::updateInfo, false}};
        for (const std::string& level : c.changes) {
            expected.push_back({call::KYBkpJobClient::changeBkpLevelTo, level});
            expected.push_back({call::KYBkpJobClient::updateInfo, false});
        }
        EXPECT_TRUE(this->NextCallsAre("KYBkpJobClient::", expected));
    }
}

// ---- Every platform call of the step made to fail in turn ----

template <class Kind>
struct PostBackupSweepOf;

// The newer agent: a command-id data backup whose instance's properties are
// known, with the control-file piece and the database size an executable asks
// for; it reports the job's details and the instance's size too.
template <>
struct PostBackupSweepOf<NewerAgent> {
    static void Records(EvEvent& event)
    {
        sim::AppMgr().AddSubclient(ctxtest::c_subclientId, ctxtest::c_instanceId);
        sim::OraInfo().AnswerRequest("B H", "c-1234-ctl").AnswerRequest("B G", "1048576,4194304");
        // The customised environment is read once per process: read it here,
        // so that every run of the flow starts alike.
        TestAgent warm;
        PostBackupOf<NewerAgent>::StartBackup(warm, event, false, false);
        warm.SetCustomizedEnvironment();
    }
    static SweepOutcome PostBackup(EvEvent& event)
    {
        TestAgent agent;
        PostBackupOf<NewerAgent>::StartBackup(agent, event, false, false);
        auto& ctx = static_cast<TestContext&>(*agent.m_context);
        ctx.SetRunStatus(eRunStatusCommandId);
        ctx.SetInstanceForTest(new OracleInstance(ctxtest::c_instanceId));
        ctx.SetBkpLevel(KYBKPLEVEL_FULL);
        ctx.SetLastArchFileName("arch_9");
        ctx.SetFirstArchFileName("arch_1");
        ctx.AllocateOracleProp();
        ctx.GetOracleProp()->m_oraOSUser = "oracle";
        ctx.GetOracleProp()->m_oracleHome = "/u01/home";
        agent.m_pieceStore.AddPiece("p1", ArchiveFileId_t(), 1, 10);
        std::string text;
        if (agent.JobObjectInitialize(0, &text) != 0)
            return SweepOutcome::Failure(text);
        if (agent.DoPostBackupBrowse() != 0 || agent.GetDatabaseSize() != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        std::ostringstream state;
        state << "date=" << ctx.GetArchFileBkpDate() << " done=" << ctx.GetBackupCompletionTime()
              << " ctl=" << ctx.GetCtrlFileBackupPiece() << " level=" << ctx.GetBkpLevel()
              << " size=" << ctx.GetDataSize() << "/" << ctx.GetMaxSize() << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
    static void Tolerate(FaultSweep& sweep)
    {
        sweep.Tolerate(call::KYJobClient::setXmlBlob,
                       "the job-details report is informational; a refusal is not looked at");
        sweep.Tolerate(call::Instance::setLastBackupSize, "the instance's size is a hint; a refusal is only logged");
    }
};

// The older agent: a data backup of a third-party job whose instance's
// parameters are still unknown, all on its own members.
template <>
struct PostBackupSweepOf<OlderAgent> {
    static void Records(EvEvent&)
    {
        OraInfoFixture::DescribeInstance(*sim::AppMgr().FindInstance(ctxtest::c_instanceId));
    }
    static SweepOutcome PostBackup(EvEvent& event)
    {
        TestLegacyAgent one;
        PostBackupOf<OlderAgent>::StartBackup(one, event, false, false);
        one.m_backupLevel = KYBKPLEVEL_FULL;
        Replace(one.m_lastArchFName, "arch_9");
        Replace(one.m_firstArchFName, "arch_1");
        if (one.JobObjectInitialize(0) != 0 || one.PostBrowse() != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        std::ostringstream state;
        state << "date=" << Text(one.m_archFileBkupDate) << " level=" << one.m_backupLevel
              << " user=" << Text(one.m_oraUser) << " sid=" << Text(one.m_oraSID) << " home=" << Text(one.m_oraHome)
              << " first=" << one.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
    static void Tolerate(FaultSweep&) {}
    static std::string Text(const char* text) { return text ? text : "(none)"; }
};

template <class Kind>
class PostBackupSweepTest : public BothAgentsFixture<Kind> {};

TYPED_TEST_SUITE(PostBackupSweepTest, BothAgents, AgentKindName);

TYPED_TEST(PostBackupSweepTest, PostBackupInformation)
{
    using Of = PostBackupSweepOf<TypeParam>;
    FaultSweep sweep(
        [this] {
            // Oracle's answers after a backup, and the job manager's wish to
            // have the level of a third-party job read from RMAN.
            sim::AppMgr().AddClient(ctxtest::c_clientId, "cl1", "cl1.example.com");
            sim::AppMgr().AddInstance(ctxtest::c_instanceId, ctxtest::c_clientId, KY_APPTYPE_ORACLE, "orcl");
            sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
            sim::OraInfo()
                .AnswerRequest("P O", "4711")
                .AnswerRequest("R ", "14-DEC-26,1765706400")
                .AnswerRequest("Q ", "1");
            Of::Records(this->event);
        },
        [this] { return Of::PostBackup(this->event); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::setOraBackupParameters, call::KYBkpJobClient::changeBkpLevelTo,
                              call::KYBkpJobClient::terminateAllSessions});
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.TolerateLoss(call::KYGlobalParam::getProperty,
                       "the job manager answers a parameter it cannot read as one that is not set: no conversion");
    Of::Tolerate(sweep);
    sweep.Run();
}

}  // namespace
