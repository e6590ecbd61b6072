#include <ostream>
#include <string>
#include <vector>

#include "agentshared/OraInfoText.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "sim/SimAppManager.h"
#include "tests/agent/OraInfoTestSupport.h"
#include "tests/support/VariablesUnsetAtEnd.h"

// After a backup the newer agent asks Oracle for the next change, the backup
// date and the control-file piece, and hands the job manager what it learnt.
// The requests, the cut date and the reports differ from the older agent's;
// what both do alike is tested over both.
namespace {

typedef OraBaseContext C;

const unsigned long long c_dataPhaseBackup = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_logsPhaseBackup = C::eJmBackup | C::eJmLogsPhase;
const KYAppType c_rac = KY_APPTYPE_ORACLE_RAC;
const char* const c_date = "14-DEC-26";
const char* const c_dated = "14-DEC-26,1765706400";
const long long c_now = OraInfoFixture::c_nowMs / 1000;
const sim::CallFilter c_bkpJobClient("KYBkpJobClient::");
namespace Bkp = call::KYBkpJobClient;

class PostBackupReportsTest : public OraInfoFixture {
protected:
    // Oracle's answers to every request of the step.
    void ScriptAnswers(const std::string& nextChange = "4711")
    {
        for (const char* request : {"P O", "N O", "P E", "G O", "H O", "Z O"})
            sim::OraInfo().AnswerRequest(request, nextChange);
        sim::OraInfo()
            .AnswerRequest("V ", c_dated)
            .AnswerRequest("W O", c_dated)
            .AnswerRequest("R ", c_dated)
            .AnswerRequest("B H", "c-1234-ctl")
            .AnswerRequest("Q ", "1");
    }
    void StartBackup(unsigned long long mode, KYAppType appType = KY_APPTYPE_ORACLE,
                     eRunStatus status = eRunStatusJobManager)
    {
        Start(mode, appType, status);
        Ctx(agent).SetLastArchFileName("last");
        WithJobObject();
        SkipCalls();
    }
    // The backup-parameter text of the scripted answers and the update that sends it.
    static std::vector<sim::ExpectedCall> ParametersSent(const std::string& nextChange = "4711")
    {
        return {{Bkp::setOraBackupParameters, std::string(c_date) + OraInfoText::c_parameterSeparator + nextChange},
                {Bkp::updateInfo, false}};
    }
    std::vector<std::string> Parameters() { return Requests(call::KYBkpJobClient::setOraBackupParameters); }
    std::vector<std::string> LevelChanges() { return Requests(call::KYBkpJobClient::changeBkpLevelTo); }
};

// ---- Which requests go out -------------------------------------------------------

struct ChoiceCase {
    const char* name;
    KYAppType appType;
    unsigned long long mode;
    std::vector<sim::ExpectedCall> requests;  // to the Oracle information library, in order
};
inline void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// A request as the information library records it, with the connect mode of the run.
const int c_connectMode = 0;
sim::ExpectedCall Info(const char* request) { return {call::OraInfoBase::GetInfo, request, c_connectMode}; }
sim::ExpectedCall Date(const char* request) { return {call::OraInfoBase::GetArchFileBkupDate, request, c_connectMode}; }

class RequestChoiceTest : public PostBackupReportsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RequestChoiceTest, AsksWhatTheBackupKindNeeds)
{
    const ChoiceCase& c = GetParam();
    StartBackup(c.mode, c.appType);
    ScriptAnswers();
    EXPECT_EQ(agent.DoPostBackupBrowse(), 0);
    // The next change, then the backup's time, then its control-file piece.
    EXPECT_TRUE(NextCallsAre({"OraInfoBase::GetInfo", "OraInfoBase::GetArchFileBkupDate"}, c.requests));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, RequestChoiceTest,
    ::testing::Values(ChoiceCase{"OracleData",           KY_APPTYPE_ORACLE,     c_dataPhaseBackup,                    {Info("P O"), Date("R 'last'"), Info("B H")}},
                      ChoiceCase{"OracleLogs",           KY_APPTYPE_ORACLE,     c_logsPhaseBackup,                    {Info("N O"), Info("V 4711"), Info("B H")}},
                      ChoiceCase{"OracleSnapshot",       KY_APPTYPE_ORACLE,     c_dataPhaseBackup | C::eJmSnapshot,   {Info("P E")}},
                      ChoiceCase{"OracleSnapshotOfLogs", KY_APPTYPE_ORACLE,     c_logsPhaseBackup | C::eJmSnapshot,   {Info("P E")}},
                      ChoiceCase{"DocumentumData",       KY_APPTYPE_DOCUMENTUM, c_dataPhaseBackup,                    {Info("P O"), Date("R 'last'"), Info("B H")}},
                      ChoiceCase{"RacLogs",              c_rac,                 c_logsPhaseBackup,                    {Info("G O"), Info("W O"), Info("B H")}},
                      ChoiceCase{"RacOffline",           c_rac,                 c_dataPhaseBackup | C::eJmOffline,    {Info("H O"), Date("R 'last'"), Info("B H")}},
                      ChoiceCase{"RacOnline",            c_rac,                 c_dataPhaseBackup,                    {Info("Z O"), Date("R 'last'"), Info("B H")}},
                      ChoiceCase{"RacSnapshot",          c_rac,                 c_dataPhaseBackup | C::eJmSnapshot,   {Info("Z O")}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST_F(PostBackupReportsTest, RacLogsAskTheLastBackupWhateverTheNextChange)
{
    StartBackup(c_logsPhaseBackup, c_rac);
    ScriptAnswers("");
    EXPECT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(InfoRequests(), (std::vector<std::string>{"G O", "W O", "B H"}));
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), c_date);
}

TEST_F(PostBackupReportsTest, SnapToTapeAndNonBackupsAskNothing)
{
    for (unsigned long long mode :
         {c_dataPhaseBackup | C::eJmSnapToTape, static_cast<unsigned long long>(C::eJmRestore)}) {
        TestAgent fresh;
        GiveContext(fresh, mode);
        EXPECT_EQ(fresh.DoPostBackupBrowse(), 0);
    }
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetInfo), 0u);
}

TEST_F(PostBackupReportsTest, SnapshotWithKnownDateIsDone)
{
    StartBackup(c_dataPhaseBackup | C::eJmSnapshot);
    Ctx(agent).SetArchFileBkpDate("known");
    EXPECT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
    EXPECT_TRUE(Parameters().empty());
}

// ---- What the job manager learns ------------------------------------------------------

TEST_F(PostBackupReportsTest, DataBackupReportsParametersPieceAndSize)
{
    StartBackup(c_dataPhaseBackup);
    Ctx(agent).SetInstanceForTest(new OracleInstance(c_instanceId));
    Ctx(agent).SetMaxSize(4194304);
    ScriptAnswers();
    ASSERT_EQ(agent.DoPostBackupBrowse(), 0);
    EXPECT_EQ(Parameters(), std::vector<std::string>{std::string(c_date) + OraInfoText::c_parameterSeparator + "4711"});
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), c_date);
    EXPECT_EQ(Ctx(agent).GetBackupCompletionTime(), 1765706400u - c_zoneOffset);
    EXPECT_EQ(Ctx(agent).GetCtrlFileBackupPiece(), "c-1234-ctl");
    // The instance's size first; the parameters go out with the next job update.
    std::vector<sim::ExpectedCall> expected = {{call::Instance::setLastBackupSize, c_instanceId, 4194304}};
    for (const auto& sent : ParametersSent())
        expected.push_back(sent);
    EXPECT_TRUE(NextCallsAre({"Instance::setLastBackupSize", "KYBkpJobClient::"}, expected));
}

TEST_F(PostBackupReportsTest, LogBackupStoresTheScnsTime)
{
    StartBackup(c_logsPhaseBackup);
    Ctx(agent).SetInstanceForTest(new OracleInstance(c_instanceId));
    ScriptAnswers();
    ASSERT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), c_date);
    EXPECT_EQ(Ctx(agent).GetBackupCompletionTime(), 1765706400u - c_zoneOffset);
    EXPECT_EQ(Parameters().size(), 1u);
    // Only a data phase records the instance's size.
    EXPECT_EQ(Sim().Count(call::Instance::setLastBackupSize), 0u);
}

TEST_F(PostBackupReportsTest, LongParametersAreCutAt1023)
{
    StartBackup(c_dataPhaseBackup);
    ScriptAnswers(std::string(1500, '9'));
    ASSERT_EQ(agent.PostBrowse(), 0);
    ASSERT_EQ(Parameters().size(), 1u);
    EXPECT_EQ(Parameters()[0].size(), 1023u);
    EXPECT_EQ(Parameters()[0].substr(0, 10), std::string(c_date) + OraInfoText::c_parameterSeparator);
}

TEST_F(PostBackupReportsTest, OscSubTaskItselfSendsNoParameters)
{
    struct Case {
        unsigned long long subTask;
        size_t parameters;
    };
    for (const Case& c : {Case{static_cast<unsigned long long>(c_jobId), 0}, Case{99, 1}}) {
        SCOPED_TRACE(c.subTask);
        const size_t before = Parameters().size();
        TestAgent fresh;
        GiveContext(fresh, c_logsPhaseBackup | C::eJmOscDiskBackup);
        Ctx(fresh).SetVHName("vh.example.com");
        Ctx(fresh).SetSubTaskId(c.subTask, true);
        Ctx(fresh).AllocateOracleProp();
        Ctx(fresh).GetOracleProp()->m_oraOSUser = "oracle";
        Ctx(fresh).GetOracleProp()->m_oracleHome = "/u01/home";
        ASSERT_EQ(fresh.JobObjectInitialize(0), 0);
        ScriptAnswers();
        EXPECT_EQ(fresh.PostBrowse(), 0);
        EXPECT_EQ(Parameters().size() - before, c.parameters);
        EXPECT_EQ(Ctx(fresh).GetArchFileBkpDate(), c_date);
    }
}

// The piece goes into the job-details report and the stream metadata: without
// it the job would report a backup without its control file.
TEST_F(PostBackupReportsTest, FailedControlFileRequestFailsTheStep)
{
    StartBackup(c_dataPhaseBackup);
    ScriptAnswers();
    const int cancelled = 1013;
    sim::OraInfo().AnswerRequestError("B H", cancelled, "ORA-01013: user requested cancel");
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_EQ(FirstErr(), "GetCtrlFileBackupPiece() failed.");
    EXPECT_TRUE(Parameters().empty());
    // As for the other requests, the Oracle error is the job's pending reason.
    const auto pending = sim::Simulation::Get().CallsTo(sim::call::KYJobClient::setPendingCauseAndEvent);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().args.front(), sim::Hex(cancelled));
}

// ---- Loading what the step needs ---------------------------------------------------------

TEST_F(PostBackupReportsTest, UnreadInstanceParametersFailTheStep)
{
    // Connecting with the record's earlier values would ask another database.
    GiveContext(agent, c_dataPhaseBackup);
    Ctx(agent).SetInstanceId(c_instanceId);
    Ctx(agent).SetLastArchFileName("last");
    ScriptAnswers();
    Sim().Fail(call::OracleInstance::getOracleHome);
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_TRUE(Sim().HasLog("The instance's Oracle properties could not be loaded"));
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
}

TEST_F(PostBackupReportsTest, WithoutContextItFails)
{
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_EQ(agent.DoPostBackupBrowse(), -1);
    EXPECT_NE(FirstErr().find("PostBrowse() failed"), std::string::npos);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
}

// ---- Level of a command-id job ----------------------------------------------------------

// The level of a job-manager run stands, whatever asks for a conversion (the
// older agent converts in any run).
TEST_F(PostBackupReportsTest, JobManagerRunKeepsItsLevel)
{
    const VariablesUnsetAtEnd unset{"KyOraBkpLvl"};
    sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
    setenv("KyOraBkpLvl", "1", 1);
    StartBackup(c_dataPhaseBackup, KY_APPTYPE_ORACLE, eRunStatusJobManager);
    Ctx(agent).SetFirstArchFileName("arch_1");
    Ctx(agent).SetBkpLevel(KYBKPLEVEL_FULL);
    ScriptAnswers();
    EXPECT_EQ(agent.PostBrowse(), 0);
    EXPECT_TRUE(Requests(call::OraInfoBase::GetArchFileBkupLevel).empty());
    EXPECT_TRUE(LevelChanges().empty());
    EXPECT_TRUE(NextCallsAre(c_bkpJobClient, ParametersSent()));
}

TEST_F(PostBackupReportsTest, UnreadRmanLevelFailsTheStep)
{
    // The job would stand as the full backup that the job manager registered.
    sim::AppMgr().SetGlobalParam("JMOracleIsToConvert3rdPartyBkpLevel", "1");
    StartBackup(c_dataPhaseBackup, KY_APPTYPE_ORACLE, eRunStatusCommandId);
    Ctx(agent).SetFirstArchFileName("arch_1");
    ScriptAnswers();
    Sim().Fail(call::OraInfoBase::GetArchFileBkupLevel);
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_NE(FirstErr().find("GetArchFileBkupLevel() failed"), std::string::npos) << FirstErr();
    EXPECT_TRUE(LevelChanges().empty());
}

// ---- Completion runs the step ---------------------------------------------------------------

TEST_F(PostBackupReportsTest, FailedStepEndsTheCompletionWithoutFinalStatus)
{
    // A job that reports success must have reported what it backed up.
    StartBackup(c_dataPhaseBackup);
    ScriptAnswers();
    sim::OraInfo().AnswerRequestError("P O", 1013, "ORA-01013: user requested cancel");
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
    EXPECT_EQ(Sim().Count(call::KYBkpJobClient::complete), 0u);
    EXPECT_TRUE(Parameters().empty());
    EXPECT_EQ(FirstErr().rfind("GetInfo() failed:", 0), 0u) << FirstErr();
}

TEST_F(PostBackupReportsTest, SuccessfulJobManagerBackupReportsBeforeCompleting)
{
    StartBackup(c_dataPhaseBackup);
    ScriptAnswers();
    ASSERT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
    EXPECT_EQ(InfoRequests(), (std::vector<std::string>{"P O", "B H"}));
    // The reference time, then the step's own report, then the completion's update and status.
    EXPECT_TRUE(NextCallsAre(c_bkpJobClient, {{Bkp::setReferenceTime, c_now},
                                              ParametersSent()[0],
                                              ParametersSent()[1],
                                              {Bkp::updateInfo, false},
                                              {Bkp::complete, 1, 2, 0, 0}}));
}

}  // namespace
