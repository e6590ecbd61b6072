/*
 * Tests OraJobObject against the simulated job clients that SimFixture records. Each test builds a
 * job object in one job mode: backup, restore, discovery, a bitwise combination of them, or zero.
 * It drives the object, then compares the recorded client calls with NextCallsAre, filtered to the
 * job clients by c_jobClient, and the written log with Sim().HasLog. Sim().Fail makes one named
 * call fail, so the job object's answer and its log line can be checked. Several tests call
 * Sim().Reset() after construction, so only the operation's own calls are compared.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "sim/SimJobClients.h"
#include "tests/support/ForgedText.h"
#include "tests/support/SimFixture.h"

namespace {

// The modes are bits and are combined with | in the mode tables; a combination picks one client,
// as EachJobModeCreatesItsClient shows.
const uint64_t c_backup = OraBaseContext::eJmBackup;
const uint64_t c_restore = OraBaseContext::eJmRestore;
const uint64_t c_discovery = OraBaseContext::eJmDiscover;
// Only calls whose names start with one of these prefixes are compared. Any other recorded call is
// ignored by NextCallsAre(c_jobClient, ...).
const sim::CallFilter c_jobClient{"KYBkpJobClient::", "KYRstJobClient::", "KYJobClient::"};
namespace Bkp = sim::call::KYBkpJobClient;
namespace Rst = sim::call::KYRstJobClient;
namespace Job = sim::call::KYJobClient;

// Operations of the table below that need more than one statement.
bool AllocationAnswered(OraJobObject& j)
{
    // The buffer size reaches the client as an argument: a 16-byte text gives the expected call
    // {getStreamAllocationResponse, "5", "16", "2"}, and done must come back true.
    bool done = false;
    char text[16] = "x";
    return j.getStreamAllocationResponse(5, done, text, sizeof(text), 2) && done;
}
bool ArchiveLogStatus(OraJobObject& j)
{
    // Only the first of the two entries is set, to kind 13 with a path. The expected calls are
    // setRCID "0", setActiveFile "/arch/1.log" and updateInfo "false", so the default second entry
    // adds no call of its own.
    std::vector<oracleBkpInstance> list(2);
    list[0].kind = 13;
    list[0].text = "/arch/1.log";
    return j.SetBkpInstStatus(list) == 0;
}
bool InstancesDone(OraJobObject& j)
{
    // Kinds 3 and 4 with ids 11 and 12 reach sendMultiOracleDone as the single text "3:11 4:12",
    // one kind:id pair per entry, separated by a space.
    std::vector<oracleBkpInstance> list(2);
    list[0].kind = 3;
    list[0].instanceId = 11;
    list[1].kind = 4;
    list[1].instanceId = 12;
    return j.SetBkpInstStatus(list) == 0;
}

}  // namespace

// The one event object every job object in these tests is given; only
// WithoutAnEventObjectItLogsThroughItsOwn passes nullptr instead.
class OraJobObjectTest : public SimFixture {
protected:
    EvEvent m_event;
};

TEST_F(OraJobObjectTest, EachJobModeCreatesItsClient)
{
    // The table shows which bit wins. Restore alone gets a restore client, but restore with backup
    // or with discovery gets a backup client. Zero and index browse create no client and leave
    // GetJobObject null.
    struct Case {
        uint64_t mode;
        bool created;
        const char* client;  // "B", "R" or ""
    } cases[] = {
        {c_backup, true, "B"},
        {c_discovery, true, "B"},
        {c_backup | c_restore, true, "B"},
        {c_restore, true, "R"},
        {c_restore | c_discovery, true, "B"},
        {0, false, ""},
        {OraBaseContext::eJmIndexBrowse, false, ""},
    };
    // A new job object per case, so each HasCreated and GetJobObject answer comes from that mode
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        OraJobObject job(c.mode, &m_event, false);
        EXPECT_EQ(job.HasCreated(), c.created);
        KYJobClient* client = job.GetJobObject();
        if (std::string(c.client) == "B")
            EXPECT_NE(dynamic_cast<KYBkpJobClient*>(client), nullptr);
        else if (std::string(c.client) == "R")
            EXPECT_NE(dynamic_cast<KYRstJobClient*>(client), nullptr);
        else
            EXPECT_EQ(client, nullptr);
    }
    // Checked once, after the loop, so the line may come from any of the cases.
    EXPECT_TRUE(Sim().HasLog("Unknown Type backup=32"));
}

// The braces end each job object before the check, so its destructor's terminateAllSessions is
// recorded as the last expected call.
TEST_F(OraJobObjectTest, InitOpensTheJobOnTheClientOfTheMode)
{
    {
        OraJobObject job(c_backup, &m_event, false);
        EXPECT_TRUE(job.init("vh01", 77, 4, "secret-token", 1, false));
    }
    // The arguments reach the client reordered: init("vh01", 77, 4, token, 1, false) becomes
    // Bkp::init "vh01", 77, 1, 4, false, and the token is not among them.
    EXPECT_TRUE(NextCallsAre(c_jobClient, {{Bkp::init, "vh01", 77, 1, 4, false},
                                           {Bkp::setClientStartTime},
                                           {Bkp::concatPhaseParams, "", 2},
                                           {Bkp::terminateAllSessions}}));
    Sim().Reset();
    {
        OraJobObject job(c_restore, &m_event, false);
        EXPECT_TRUE(job.init("vh01", 78, 4, "secret-token", 1, false));
    }
    // The restore client's init takes four arguments, without the 1, and is followed by no
    // setClientStartTime or concatPhaseParams.
    EXPECT_TRUE(NextCallsAre(c_jobClient, {{Rst::init, "vh01", 78, 4, false}, {Rst::terminateAllSessions}}));
    // The token authenticates the client and is never recorded or logged.
    for (const auto& call : Sim().Calls())
        for (const auto& arg : call.args)
            EXPECT_EQ(arg.find("secret-token"), std::string::npos);
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find("secret-token"), std::string::npos);
    Sim().Reset();
    // With mode 0, init answers true without any job-client call.
    OraJobObject none(0, &m_event, false);
    EXPECT_TRUE(none.init("vh01", 79, 4, "", 1, false));
    EXPECT_TRUE(NextCallsAre(c_jobClient, {}));
}

TEST_F(OraJobObjectTest, InitStopsAtTheFirstFailingStep)
{
    // The full backup init sequence; each case expects a prefix of it.
    const std::vector<sim::ExpectedCall> steps = {
        {Bkp::init, "vh", 1, 1, 4, false}, {Bkp::setClientStartTime}, {Bkp::concatPhaseParams, "", 2}};
    // callsBeforeEnd counts the steps up to and including the failing one.
    struct Case {
        sim::CallName fail;
        const char* log;
        size_t callsBeforeEnd;
    } cases[] = {
        {Bkp::init, "m_jobObjectB->init failed", 1},
        {Bkp::setClientStartTime, "m_jobObjectB->setClientStartTime failed", 2},
        {Bkp::concatPhaseParams, "m_jobObjectB->concatPhaseParams failed", 3},
    };
    // For example, failing setClientStartTime expects init and setClientStartTime (2 calls), and
    // concatPhaseParams is never made. The job is destroyed only after the checks, so its
    // terminateAllSessions is not yet among the calls.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail.str());
        Sim().Reset();
        Sim().Fail(c.fail);
        OraJobObject job(c_backup, &m_event, false);
        EXPECT_FALSE(job.init("vh", 1, 4, "", 1, false));
        // The steps up to the failing one, in order, and no further.
        EXPECT_TRUE(NextCallsAre(c_jobClient, std::vector<sim::ExpectedCall>(
                                                  steps.begin(), steps.begin() + static_cast<long>(c.callsBeforeEnd))));
        EXPECT_TRUE(Sim().HasLog(c.log));
    }
    // A failing restore init logs under the restore client's name, m_jobObjectR.
    Sim().Reset();
    Sim().Fail(sim::call::KYRstJobClient::init);
    OraJobObject restore(c_restore, &m_event, false);
    EXPECT_FALSE(restore.init("vh", 1, 4, "", 1, false));
    EXPECT_TRUE(Sim().HasLog("m_jobObjectR->init failed"));
}

// Given no event object, the job object logs to one of its own: its lines are
// kept, and none of them tests for a missing one.
TEST_F(OraJobObjectTest, WithoutAnEventObjectItLogsThroughItsOwn)
{
    // No event object is given, yet the failure line is still found in the simulator's log.
    Sim().Fail(Bkp::init);
    OraJobObject job(c_backup, nullptr, false);
    EXPECT_FALSE(job.init("vh", 1, 4, "", 1, false));
    EXPECT_TRUE(Sim().HasLog("m_jobObjectB->init failed"));
}

// Every operation, in each job mode, with the job-client call it makes and its answer.
TEST_F(OraJobObjectTest, OperationsReachTheRecordedClientWithTheirArguments)
{
    // Writable arrays, since concatPhaseParams and setOraBackupParameters are given char arrays in
    // this test.
    char phase[] = "phase=1";
    char params[] = "time=5 scn=9";
    const char* args[] = {"a1", "a2", "a3"};
    // A text from outside goes to the server shown.
    const char* forgedArgs[] = {"a1", forged::c_text};
    // Operations that return nothing are wrapped to return true, so a single answer column covers
    // them.
    struct Case {
        const char* name;
        uint64_t mode;
        bool answer;  // the operation's answer (true for those without one)
        std::function<bool(OraJobObject&)> call;
        // An empty list means the operation must make no job-client call at all. Examples are
        // complete on a restore client with a count of 2, or getRestartString in discovery, which
        // writes "0_0" over "zz" without asking the client.
        std::vector<sim::ExpectedCall> calls;
    } cases[] = {
        // clang-format off
        // {name, job mode, answer, operation,
        //  the job-client calls it makes}
        {"setFilesToXfer B",                    c_backup,    true,  [](OraJobObject& j) { j.setFilesToXfer(10); return true; },
         {{Bkp::setFilesToXfer, "10"}}},
        {"setFilesToXfer R",                    c_restore,   true,  [](OraJobObject& j) { j.setFilesToXfer(10); return true; },
         {{Rst::setTotFiles2Add, "10"}}},
        {"setFilesToXfer D",                    c_discovery, true,  [](OraJobObject& j) { j.setFilesToXfer(10); return true; }, {}},
        {"addFilesXferred B",                   c_backup,    true,  [](OraJobObject& j) { j.addFilesXferred(3); return true; },
         {{Bkp::addFilesXferred, "3"}}},
        {"addFilesXferred R",                   c_restore,   true,  [](OraJobObject& j) { j.addFilesXferred(3); return true; },
         {{Rst::setNumSuccessful2Add, "3"}}},
        {"setUnCompBytesToAdd B",               c_backup,    true,  [](OraJobObject& j) { j.setUnCompBytesToAdd(4096); return true; },
         {{Bkp::setUnCompBytesToAdd, "4096"}}},
        {"setUnCompBytesToAdd R",               c_restore,   true,  [](OraJobObject& j) { j.setUnCompBytesToAdd(4096); return true; },
         {{Rst::setUncompBytes2Add, "4096"}}},
        {"setUncompBytesToXfer B",              c_backup,    true,  [](OraJobObject& j) { j.setUncompBytesToXfer(8192); return true; },
         {{Bkp::setUncompBytesToXfer, "8192"}}},
        {"setUncompBytesToXfer R",              c_restore,   true,  [](OraJobObject& j) { j.setUncompBytesToXfer(8192); return true; },
         {{Rst::setTotBytes2Xfer, "8192"}}},
        {"updateInfo B",                        c_backup,    true,  [](OraJobObject& j) { return j.updateInfo(false); },
         {{Bkp::updateInfo, "false"}}},
        {"updateInfo D",                        c_discovery, true,  [](OraJobObject& j) { return j.updateInfo(true); },
         {{Bkp::updateInfo, "true"}}},
        {"updateInfo R",                        c_restore,   true,  [](OraJobObject& j) { return j.updateInfo(false); },
         {{Rst::updateInfo, "false"}}},
        {"updateInfo none",                     0,           true,  [](OraJobObject& j) { return j.updateInfo(false); }, {}},
        {"complete B",                          c_backup,    true,  [](OraJobObject& j) { return j.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 1); },
         {{Bkp::complete, "1", "2", "1", "0"}}},
        {"complete D",                          c_discovery, true,  [](OraJobObject& j) { return j.complete(JMFAILURE, JMSTATUS_FOR_PHASE, 0); },
         {{Bkp::complete, "2", "1", "0", "0"}}},
        {"complete R",                          c_restore,   true,  [](OraJobObject& j) { return j.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 0); },
         {{Rst::complete, "1", "0", "false", "2", "0", "0"}}},
        {"complete R count",                    c_restore,   true,  [](OraJobObject& j) { return j.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 2); }, {}},
        {"allocateStreams B",                   c_backup,    true,  [](OraJobObject& j) { return j.allocateStreams(4, 1); },
         {{Bkp::allocateStreams, "4", "1"}}},
        {"allocateStreams R",                   c_restore,   false, [](OraJobObject& j) { return j.allocateStreams(4, 1); }, {}},
        {"allocateStreams none",                0,           true,  [](OraJobObject& j) { return j.allocateStreams(4, 1); }, {}},
        {"allocateStreams D",                   c_discovery, true,  [](OraJobObject& j) { return j.allocateStreams(4, 1); }, {}},
        {"allocateAdditionalStreams B",         c_backup,    true,  [](OraJobObject& j) { return j.allocateAdditionalStreams(2, 1, true, 99, 7); },
         {{Bkp::allocateAdditionalStreams, "2", "1", "true", "99", "7"}}},
        {"allocateAdditionalStreams R",         c_restore,   false, [](OraJobObject& j) { return j.allocateAdditionalStreams(2, 1, true, 99, 7); }, {}},
        {"getStreamAllocationResponse B",       c_backup,    true,  AllocationAnswered,
         {{Bkp::getStreamAllocationResponse, "5", "16", "2"}}},
        {"setReferenceTime B",                  c_backup,    true,  [](OraJobObject& j) { return j.setReferenceTime(1700000000); },
         {{Bkp::setReferenceTime, "1700000000"}}},
        {"setReferenceTime R",                  c_restore,   false, [](OraJobObject& j) { return j.setReferenceTime(1700000000); }, {}},
        {"concatPhaseParams B",                 c_backup,    true,  [&](OraJobObject& j) { return j.concatPhaseParams(phase); },
         {{Bkp::concatPhaseParams, "phase=1", "3"}}},
        {"concatPhaseParams R",                 c_restore,   false, [&](OraJobObject& j) { return j.concatPhaseParams(phase); }, {}},
        {"freeStreams B",                       c_backup,    true,  [](OraJobObject& j) { return j.freeStreams(12); },
         {{Bkp::freeStreams, "12", "false"}}},
        {"freeStreams R",                       c_restore,   false, [](OraJobObject& j) { return j.freeStreams(12); }, {}},
        {"freeStreams none",                    0,           true,  [](OraJobObject& j) { return j.freeStreams(12); }, {}},
        {"setBkpAttributes B",                  c_backup,    true,  [](OraJobObject& j) { j.setBkpAttributes(0x11000); return true; },
         {{Bkp::setBkpAttributes, "0x11000"}}},
        {"setBkpAttributes D",                  c_discovery, true,  [](OraJobObject& j) { j.setBkpAttributes(0x1000); return true; }, {}},
        {"changeBkpLevelTo B",                  c_backup,    true,  [](OraJobObject& j) { j.changeBkpLevelTo(KYBKPLEVEL_SEL_OFFLINE_FULL); return true; },
         {{Bkp::changeBkpLevelTo, "1024"}}},
        {"changeBkpLevelToFull B",              c_backup,    true,  [](OraJobObject& j) { j.changeBkpLevelToFull(); return true; },
         {{Bkp::changeBkpLevelToFull}}},
        {"changeBkpLevelToFull R",              c_restore,   true,  [](OraJobObject& j) { j.changeBkpLevelToFull(); return true; }, {}},
        {"setOraBackupParameters B",            c_backup,    true,  [&](OraJobObject& j) { j.setOraBackupParameters(params); return true; },
         {{Bkp::setOraBackupParameters, "time=5 scn=9"}}},
        {"setOraBackupParameters R",            c_restore,   true,  [&](OraJobObject& j) { j.setOraBackupParameters(params); return true; }, {}},
        {"setXmlBlob B",                        c_backup,    true,  [](OraJobObject& j) { return j.setXmlBlob("<a/>"); },
         {{Job::setXmlBlob, "<a/>", "0"}}},
        {"setXmlBlob R",                        c_restore,   true,  [](OraJobObject& j) { return j.setXmlBlob("<a/>"); }, {}},
        {"setPendingCause B",                   c_backup,    true,  [](OraJobObject& j) { return j.setPendingCause("disk full"); },
         {{Job::setPendingCause, "0x13000537", "null", "false", "300", "0", "0", "0", "false", "0", "0", "0", "0", "disk full"}}},
        {"setPendingCause R",                   c_restore,   true,  [](OraJobObject& j) { return j.setPendingCause("no tape"); },
         {{Job::setPendingCause, "0x13000538", "null", "false", "300", "0", "0", "0", "false", "0", "0", "0", "0", "no tape"}}},
        {"setPendingCause shown",               c_backup,    true,  [](OraJobObject& j) { return j.setPendingCause(forged::c_text); },
         {{Job::setPendingCause, "0x13000537", "null", "false", "300", "0", "0", "0", "false", "0", "0", "0", "0", forged::c_shown}}},
        {"setPendingCause D",                   c_discovery, false, [](OraJobObject& j) { return j.setPendingCause("x"); }, {}},
        {"setPendingCause none",                0,           false, [](OraJobObject& j) { return j.setPendingCause("x"); }, {}},
        {"setPendingCauseAndEvent B",           c_backup,    true,  [&](OraJobObject& j) { j.setPendingCauseAndEvent(0x12000065, args, 2); return true; },
         {{Job::setPendingCauseAndEvent, "0x12000065", "6", "0", "false", "300", "false", "0", "0", "0", "0", "a1", "a2"}}},
        {"setPendingCauseAndEvent shown",       c_restore,   true,  [&](OraJobObject& j) { j.setPendingCauseAndEvent(0x12000065, forgedArgs, 2); return true; },
         {{Job::setPendingCauseAndEvent, "0x12000065", "6", "0", "false", "300", "false", "0", "0", "0", "0", "a1", forged::c_shown}}},
        {"setPendingCauseAndEvent no list",     c_restore,   true,  [](OraJobObject& j) { j.setPendingCauseAndEvent(0x12000065, nullptr, 3); return true; },
         {{Job::setPendingCauseAndEvent, "0x12000065", "6", "0", "false", "300", "false", "0", "0", "0", "0"}}},
        {"setPendingCauseAndEvent zero count",  c_discovery, true,  [&](OraJobObject& j) { j.setPendingCauseAndEvent(0x12000065, args, 0); return true; },
         {{Job::setPendingCauseAndEvent, "0x12000065", "6", "0", "false", "300", "false", "0", "0", "0", "0"}}},
        {"setPendingCauseAndEvent none",        0,           true,  [&](OraJobObject& j) { j.setPendingCauseAndEvent(0x12000065, args, 2); return true; }, {}},
        {"getRestartString B",                  c_backup,    true,  [](OraJobObject& j) { char out[64] = ""; return j.getRestartString(out) == 0 && std::string(out) == "5_2"; },
         {{Bkp::getRestartString, "0"}}},
        {"getRestartString D",                  c_discovery, true,  [](OraJobObject& j) { char out[64] = "zz"; return j.getRestartString(out) == 0 && std::string(out) == "0_0"; }, {}},
        {"setRestartString R",                  c_restore,   true,  [](OraJobObject& j) { return j.setRestartString("3_1") == 0; },
         {{Rst::setRestartString, "3_1"}}},
        {"setRestartString none",               0,           true,  [](OraJobObject& j) { return j.setRestartString("3_1") == 0; }, {}},
        {"pseudoFreeStreams B",                 c_backup,    true,  [](OraJobObject& j) { return j.pseudoFreeStreams() == 0; },
         {{Bkp::pseudoFreeStreams, "0", "false"}}},
        {"pseudoFreeStreams R",                 c_restore,   true,  [](OraJobObject& j) { return j.pseudoFreeStreams() == 0; }, {}},
        {"SetBkpInstStatus kind 13",            c_backup,    true,  ArchiveLogStatus,
         {{Bkp::setRCID, "0"}, {Bkp::setActiveFile, "/arch/1.log"}, {Bkp::updateInfo, "false"}}},
        {"SetBkpInstStatus other kind",         c_backup,    true,  InstancesDone,
         {{Bkp::sendMultiOracleDone, "3:11 4:12", "0", ""}, {Bkp::updateInfo, "false"}}},
        {"SetBkpInstStatus R",                  c_restore,   true,  [](OraJobObject& j) { return j.SetBkpInstStatus(std::vector<oracleBkpInstance>(1)) == 0; }, {}},
        // clang-format on
    };
    // Each case builds its own job object in the case's mode and runs a single operation.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // The restart string "5_2" is set both before construction and after the Reset that
        // follows it, so the operation sees "5_2" whatever Reset clears. The second Reset drops
        // what construction recorded.
        sim::SimJobClients::Get().SetRestartString("5_2");
        OraJobObject job(c.mode, &m_event, false);
        Sim().Reset();
        sim::SimJobClients::Get().SetRestartString("5_2");
        // The answer is compared first; the recorded calls must then match exactly, in order.
        EXPECT_EQ(c.call(job), c.answer);
        EXPECT_TRUE(NextCallsAre(c_jobClient, c.calls));
    }
}

// Each case fails one client call and expects false plus the job object's log line for it.
TEST_F(OraJobObjectTest, RefusedClientCallsAnswerFalseAndLog)
{
    struct Case {
        uint64_t mode;
        sim::CallName fail;
        std::function<bool(OraJobObject&)> call;
        const char* log;
    } cases[] = {
        {c_backup, sim::call::KYBkpJobClient::allocateStreams, [](OraJobObject& j) { return j.allocateStreams(1, 1); },
         "m_jobObjectB->allocateStreams failed"},
        {c_backup, sim::call::KYBkpJobClient::setReferenceTime, [](OraJobObject& j) { return j.setReferenceTime(1); },
         "m_jobObjectB->setReferenceTime failed"},
        {c_backup, sim::call::KYBkpJobClient::freeStreams, [](OraJobObject& j) { return j.freeStreams(1); },
         "m_jobObjectB->freeStreams() failed"},
        {c_backup, sim::call::KYBkpJobClient::updateInfo, [](OraJobObject& j) { return j.updateInfo(false); },
         "m_jobObjectB->updateInfo failed"},
        {c_restore, sim::call::KYRstJobClient::updateInfo, [](OraJobObject& j) { return j.updateInfo(false); },
         "m_jobObjectR->updateInfo failed"},
        {c_backup, sim::call::KYBkpJobClient::complete,
         [](OraJobObject& j) { return j.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 0); }, "m_jobObjectB->complete failed"},
        {c_restore, sim::call::KYRstJobClient::complete,
         [](OraJobObject& j) { return j.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 0); }, "m_jobObjectR->complete failed"},
        {c_backup, sim::call::KYBkpJobClient::pseudoFreeStreams,
         [](OraJobObject& j) { return j.pseudoFreeStreams() == 0; }, "KYBkpJobClient::pseudoFreeStreams() failed"},
        {c_backup, sim::call::KYBkpJobClient::updateInfo,
         [](OraJobObject& j) { return j.SetBkpInstStatus(std::vector<oracleBkpInstance>(1)) == 0; },
         "KYBkpJobClient::updateInfo failed"},
        {c_backup, sim::call::KYBkpJobClient::allocateAdditionalStreams,
         [](OraJobObject& j) { return j.allocateAdditionalStreams(1, 1, false, 0, 0); },
         "m_jobObjectB->allocateAdditionalStreams failed"},
        {c_backup, sim::call::KYBkpJobClient::getStreamAllocationResponse,
         [](OraJobObject& j) {
             bool done = false;
             char text[8] = "";
             return j.getStreamAllocationResponse(1, done, text, sizeof(text), 0);
         },
         "m_jobObjectB->getStreamAllocationResponse failed"},
        {c_backup, sim::call::KYBkpJobClient::concatPhaseParams,
         [](OraJobObject& j) {
             char text[] = "p";
             return j.concatPhaseParams(text);
         },
         "m_jobObjectB->concatPhaseParams failed"},
        {c_backup, sim::call::KYJobClient::setPendingCause, [](OraJobObject& j) { return j.setPendingCause("t"); }, ""},
    };
    // Fail is set after construction, so only the operation under test meets the failing call.
    for (auto& c : cases) {
        SCOPED_TRACE(c.fail.str());
        Sim().Reset();
        OraJobObject job(c.mode, &m_event, false);
        Sim().Fail(c.fail);
        EXPECT_FALSE(c.call(job));
        // An empty log text, as in the setPendingCause case, checks only the false answer.
        if (*c.log) {
            EXPECT_TRUE(Sim().HasLog(c.log));
        }
    }
    // A restore job refuses allocateStreams without any Fail set, and logs that it cannot be
    // called in restore mode.
    Sim().Reset();
    OraJobObject job(c_restore, &m_event, false);
    EXPECT_FALSE(job.allocateStreams(1, 1));
    EXPECT_TRUE(Sim().HasLog("m_jobObjectR->allocateStreams can not be called for restore mode"));
}

// Three job objects, each destroyed at its closing brace. Only the backup and restore objects end
// sessions, and in that order; mode 0 adds no call.
TEST_F(OraJobObjectTest, DestructionEndsTheSessionsOfTheClient)
{
    {
        OraJobObject job(c_backup, &m_event, false);
    }
    {
        OraJobObject job(c_restore, &m_event, false);
    }
    {
        OraJobObject job(0, &m_event, false);
    }
    // No filter here, so any other recorded call would also fail the comparison.
    EXPECT_TRUE(NextCallsAre({{Bkp::terminateAllSessions}, {Rst::terminateAllSessions}}));
    // This log line is written at destruction.
    EXPECT_TRUE(Sim().HasLog("After m_jobObject deletion."));
}

// Operations that only a backup client offers: a restore refuses them with its
// own log line, a discovery job and a job of neither kind accept them without
// a call.
TEST_F(OraJobObjectTest, BackupOnlyOperationsOutsideABackup)
{
    // restoreLog is the line a restore job writes on refusal. allocateAdditionalStreams logs the
    // allocateStreams line, not one of its own.
    struct Operation {
        const char* name;
        std::function<bool(OraJobObject&)> call;
        const char* restoreLog;
    } operations[] = {
        {"allocateStreams", [](OraJobObject& j) { return j.allocateStreams(2, 1); },
         "m_jobObjectR->allocateStreams can not be called for restore mode"},
        {"allocateAdditionalStreams", [](OraJobObject& j) { return j.allocateAdditionalStreams(2, 1, true, 5, 0); },
         "m_jobObjectR->allocateStreams can not be called for restore mode"},
        {"getStreamAllocationResponse",
         [](OraJobObject& j) {
             bool done = false;
             char text[8] = "";
             return j.getStreamAllocationResponse(1, done, text, sizeof(text), 0);
         },
         "m_jobObjectR->getStreamAllocationResponse can not be called for restore mode"},
        {"setReferenceTime", [](OraJobObject& j) { return j.setReferenceTime(1700000000); },
         "m_jobObjectR->setReferenceTime can not be called for restore mode"},
        {"concatPhaseParams",
         [](OraJobObject& j) {
             char text[] = "x";
             return j.concatPhaseParams(text);
         },
         "m_jobObjectR->concatPhaseParams can not be called for restore mode"},
        {"freeStreams", [](OraJobObject& j) { return j.freeStreams(3); },
         "m_jobObjectR->freeStreams() can not be called for restore mode"},
    };
    // Restore answers false and logs; mode 0 and discovery answer true and log nothing.
    struct Mode {
        uint64_t mode;
        bool answer;
        bool logged;
    } modes[] = {{c_restore, false, true}, {0, true, false}, {c_discovery, true, false}};
    // Every operation is run in every mode, 6 × 3 = 18 runs.
    for (const auto& op : operations) {
        for (const auto& m : modes) {
            SCOPED_TRACE(std::string(op.name) + " mode " + std::to_string(m.mode));
            Sim().Reset();
            // The Reset after construction leaves only the operation's calls, and none are
            // expected in any of these modes.
            OraJobObject job(m.mode, &m_event, false);
            Sim().Reset();
            EXPECT_EQ(op.call(job), m.answer);
            EXPECT_TRUE(NextCallsAre(c_jobClient, {}));
            // HasLog must match logged, so a log line in a mode that should stay silent also
            // fails.
            EXPECT_EQ(Sim().HasLog(op.restoreLog), m.logged);
        }
    }
}

// setPendingCauseAndEvent returns nothing, so its failures can only be seen in the log.
TEST_F(OraJobObjectTest, PendingCauseWithEventFailuresAreOnlyLogged)
{
    const char* args[] = {"a"};
    {
        // With no client, no call is made, and the failure is logged instead.
        OraJobObject none(0, &m_event, false);
        Sim().Reset();
        none.setPendingCauseAndEvent(0x12000065, args, 1);
        EXPECT_TRUE(NextCallsAre(c_jobClient, {}));
        EXPECT_TRUE(Sim().HasLog("Failed to set the pending cause"));
    }
    OraJobObject backup(c_backup, &m_event, false);
    Sim().Reset();
    Sim().Fail(sim::call::KYJobClient::setPendingCauseAndEvent);
    backup.setPendingCauseAndEvent(0x12000065, args, 1);
    // The failing call is still recorded with its full arguments. These match, as integers and
    // bools, the text form used in the operations table.
    EXPECT_TRUE(NextCallsAre(c_jobClient,
                             {{Job::setPendingCauseAndEvent, "0x12000065", 6, 0, false, 300, false, 0, 0, 0, 0, "a"}}));
    // The logged line for a failed client call differs from the line logged when there is no
    // client.
    EXPECT_TRUE(Sim().HasLog("Set Pending Cause failed "));
}
