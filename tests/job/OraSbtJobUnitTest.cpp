#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "event/EvEvent.h"
#include "job/OraSbtJobUnit.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/CKyNetworkServer.h"
#include "net/KysOraMessages.h"
#include "net/standin/KyRunDirectory.h"
#include "registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const int64_t c_jobId = 900;
const char* const c_client = "client1*host1*7010*7012";
const char* const c_server = "vh01";
const char* const c_infix = "X";
const char* const c_jobControlName = "jc";
const char* const c_controlService = "KYCMD_X";
const char* const c_finishedWorkHold = "JobControlfinishedWorkWithOutExitWait";
const char* const c_agentSection = "OracleAgent";
const uint32_t c_threadBase = 1000;
const int32_t c_noWait = 0;
const int32_t c_attachDeadlineSec = 180;
const int64_t c_attachRetryMs = 1800;
const int64_t c_attachWaitMs = 60000;
const int64_t c_sbtDisconnectPauseMs = 900;
const std::chrono::milliseconds c_childLimit{20000};

std::string ChannelService(uint32_t channel) { return "OraSbtSrvcX900_" + std::to_string(channel); }

// The SBT side of one channel in a child process: connect to the agent, run
// the wait thread until the job-control client is told to quit, and say
// "<channel number> <quit|running> <stop-thread ignored> <stop-job ignored>".
int RunChannel(ChildChannel& out, uint32_t channel, uint32_t threadId, int32_t waitSeconds)
{
    sim::Simulation::Get().Reset();
    EvEvent event;
    OraSbtJobUnit unit(true, eRunStatusJobManager, &event, false, c_client, 1, nullptr, 0);
    if (unit.Init(c_jobId, c_server, c_infix, 0, waitSeconds, c_jobControlName, nullptr) != 0) {
        out.Say("init-failed");
        return 1;
    }
    if (unit.ConnectWithBrenvik(channel) != 0) {
        out.Say("connect-failed");
        return 1;
    }
    unit.AddThread(threadId, eThreadPhaseNone, eThreadStatusRunning, channel);
    unit.BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, &unit);
    wait.join();
    const auto& sim = sim::Simulation::Get();
    out.Say(std::to_string(unit.ChannelNumber()) + " " + (unit.JobControl()->checkQuitFlag() ? "quit" : "running") +
            " " + (sim.HasLog("RecvMsg received ORA_MSG_STOP_THREAD for jobId=") ? "1" : "0") + " " +
            (sim.HasLog("RecvMsg received ORA_MSG_STOP_JOB for jobId=") ? "1" : "0"));
    return 0;
}

// Attaches `count` channel sessions of this process to the agent's channel
// services while the agent accepts them; the sessions stay open as long as the
// caller keeps them.
std::vector<std::unique_ptr<CKyNetwork>> AttachChannels(OraSbtJobUnit& agent, uint32_t count)
{
    std::vector<std::unique_ptr<CKyNetwork>> peers;
    std::vector<std::thread> attachers;
    for (uint32_t channel = 1; channel <= count; ++channel) {
        peers.emplace_back(new CKyNetwork());
        CKyNetwork* peer = peers.back().get();
        attachers.emplace_back(
            [peer, channel] { peer->Attach_RemoteService("host1", ChannelService(channel).c_str(), nullptr, 10); });
    }
    uint32_t connected = 0;
    for (int attempt = 0; attempt < 10 && connected < count; ++attempt)
        if (agent.ConnectWithOraSbtThread(10) == 0)
            ++connected;
    for (auto& attacher : attachers)
        attacher.join();
    return peers;
}

// Whether a receive on the session fails at once, its other end gone or
// ended, rather than waiting out its time.
bool ReceiveFailsAtOnce(CKyNetwork& session)
{
    unsigned char record[64] = {};
    kysDatabuf_v2 in;
    in.setExternalBuffer(record, sizeof(record));
    uint64_t type = 0;
    kysHostProtocolHeader header;
    bool timedOut = true;
    const CXqError error = session.ReceiveXDRMessage(type, in, header, 0, 5, &timedOut);
    return error.IsError() && !timedOut;
}

// The agent end of one service in this process: it answers one attach, and
// its session then stands for the agent (or the control agent).
class ServiceEnd {
public:
    explicit ServiceEnd(const std::string& service)
        : m_thread([this, service] {
              if (!m_listener.Listen(service.c_str(), CSessionPort(), 0).IsError() &&
                  !m_listener.Accept(&m_session, 10).IsError())
                  m_session.ReplyAttach(5);
              m_listener.Reset();
          })
    {}
    ~ServiceEnd() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The coordinator's end of the session is gone or ended: a receive here
    // fails at once rather than waiting.
    bool SeesTheEnd()
    {
        Join();
        return ReceiveFailsAtOnce(m_session);
    }
    CKyNetwork& Session()
    {
        Join();
        return m_session;
    }

private:
    CKyNetwork m_listener;
    CKyNetwork m_session;
    std::thread m_thread;
};

template <typename Record>
void Send(CKyNetwork& session, uint64_t type, Record record)
{
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    ASSERT_FALSE(session.SendXDRMessage(type, buffer, 0, 5).IsError());
}

// What the agent's receive answers, into a thread record, waiting `seconds`
// at most; it takes no message.
int32_t ReceiveNothing(OraSbtJobUnit& agent, int32_t seconds)
{
    uint64_t type = 0;
    bool received = false;
    OraThreadInfo record{};
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    const int32_t answer = agent.RecvMsg(type, buffer, seconds, received);
    EXPECT_FALSE(received);
    return answer;
}

}  // namespace

class OraSbtJobUnitTest : public NetFixture {
protected:
    // An SBT-side coordinator of a job-manager run, initialised for the job.
    std::unique_ptr<OraSbtJobUnit> SbtUnit(eRunStatus status = eRunStatusJobManager, int32_t waitSeconds = c_noWait)
    {
        std::unique_ptr<OraSbtJobUnit> unit(new OraSbtJobUnit(true, status, &m_event, false, c_client, 1, nullptr, 0));
        EXPECT_EQ(unit->Init(c_jobId, c_server, c_infix, 0, waitSeconds, c_jobControlName, nullptr), 0);
        return unit;
    }

    std::unique_ptr<OraSbtJobUnit> AgentUnit(uint64_t channels, eRunStatus status = eRunStatusJobManager)
    {
        std::unique_ptr<OraSbtJobUnit> unit(
            new OraSbtJobUnit(false, status, &m_event, false, c_client, channels, &m_jobControl, 0));
        EXPECT_EQ(unit->Init(c_jobId, c_server, c_infix, 0, c_noWait, c_jobControlName, nullptr), 0);
        return unit;
    }

    // How many of the lines logged so far begin with `start`.
    size_t LinesStartingWith(const std::string& start)
    {
        size_t count = 0;
        for (const auto& line : Sim().Logs())
            count += line.text.find(start) == 0 ? 1 : 0;
        return count;
    }

    EvEvent m_event;
    KYJobCtrlClient m_jobControl;
};

TEST_F(OraSbtJobUnitTest, ConstructionSizesTheChannelTable)
{
    struct Case {
        bool sbt;
        eRunStatus status;
        uint64_t channels;
        bool initialised;
        uint32_t slots;
    } cases[] = {
        {false, eRunStatusJobManager, 4, true, 4},  {false, eRunStatusCommandId, 2, true, 2},
        {true, eRunStatusJobManager, 4, true, 1},   {true, eRunStatusCommandId, 4, true, 1},
        {false, eRunStatusCommandLine, 4, true, 1}, {false, eRunStatusUnknown, 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        OraSbtJobUnit unit(c.sbt, c.status, &m_event, false, c_client, c.channels, &m_jobControl, 0);
        EXPECT_EQ(unit.IsInitialised(), c.initialised);
        EXPECT_EQ(unit.SlotCount(), c.slots);
        unit.SetJobControl(nullptr);  // the fixture owns it
    }
    EXPECT_TRUE(Sim().HasLog("m_DbThread failed m_runStatus=0"));

    OraSbtJobUnit noTable(false, eRunStatusUnknown, &m_event, false, c_client, 4, &m_jobControl, 0);
    EXPECT_EQ(noTable.AddThread(1), nullptr);
    EXPECT_EQ(noTable.AddThread(7, eThreadPhaseNone, eThreadStatusRunning, 1, 0), -1);
    EXPECT_EQ(noTable.GetThreadStatus(0), -1);
    EXPECT_EQ(noTable.ChannelIsNotConnected(1), 1);

    OraSbtJobUnit agentWithoutControl(false, eRunStatusJobManager, nullptr, false, c_client, 2, nullptr, 0);
    EXPECT_TRUE(Sim().HasLog("Error: m_jobControl was not initialized on Client Agent Side"));
    EXPECT_TRUE(agentWithoutControl.IsInitialised());
}

TEST_F(OraSbtJobUnitTest, InitNamesTheServiceAndJoinsTheJobControl)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, c_client, 2, &m_jobControl, 0);
    EXPECT_EQ(agent.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, nullptr), 0);
    EXPECT_STREQ(agent.ServiceName(), "OraSbtSrvcInfix900");
    EXPECT_TRUE(Sim().CallsTo(sim::call::KYJobCtrlClient::Init).empty());  // the agent's stays the caller's

    OraSbtJobUnit named(false, eRunStatusCommandId, &m_event, false, c_client, 2, &m_jobControl, 0);
    const std::string longName(150, 'n');
    EXPECT_EQ(named.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, longName.c_str()), 0);
    EXPECT_EQ(std::string(named.ServiceName()), longName.substr(0, 99));

    OraSbtJobUnit cmdline(false, eRunStatusCommandLine, &m_event, false, c_client, 2, &m_jobControl, 0);
    EXPECT_EQ(cmdline.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, "svc"), 0);
    EXPECT_STREQ(cmdline.ServiceName(), "");

    Sim().Reset();
    {
        OraSbtJobUnit sbt(true, eRunStatusJobManager, &m_event, false, c_client, 1, nullptr, 0);
        EXPECT_EQ(sbt.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, nullptr), 0);
        const auto calls = Sim().CallsTo(sim::call::KYJobCtrlClient::Init);
        ASSERT_EQ(calls.size(), 1u);
        // The job-control name is the job-manager token: recorded only as given.
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{"900", c_server, "7", "4", "token"}));
        Sim().Fail(sim::call::KYJobCtrlClient::Init);
        EXPECT_EQ(sbt.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, nullptr), -1);
        EXPECT_TRUE(Sim().HasLog("m_jobControl->Init(NONCONTROLMONITOR) failed"));
    }
    // The SBT side owns the job-control client it made and ends it.
    EXPECT_EQ(Sim().Count(sim::call::KYJobCtrlClient::finishedWorkWithoutExit), 1u);
    Sim().Reset();
    OraSbtJobUnit sbtCmdline(true, eRunStatusCommandLine, &m_event, false, c_client, 1, nullptr, 0);
    sbtCmdline.Init(c_jobId, c_server, "Infix", 0, 5, c_jobControlName, nullptr);
    EXPECT_EQ(Sim().CallsTo(sim::call::KYJobCtrlClient::Init).at(0).args.at(2), "1");  // CONTROL
}

TEST_F(OraSbtJobUnitTest, ChannelTableOperations)
{
    OraSbtJobUnit unit(false, eRunStatusJobManager, &m_event, false, c_client, 3, &m_jobControl, 0);
    // A slot taken for a channel, then bound to the channel's thread.
    OraSbtThreadSlot* slot = unit.AddThread(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(unit.ThreadNumber(), 1);
    EXPECT_EQ(unit.ChannelIsNotConnected(2), 0);
    EXPECT_EQ(unit.ChannelIsNotConnected(3), 1);
    EXPECT_EQ(unit.AddThread(501, eThreadPhaseNone, eThreadStatusRunning, 2), 0);
    EXPECT_EQ(slot->threadId.load(), 501u);
    EXPECT_EQ(unit.AddThread(502, eThreadPhaseNone, eThreadStatusRunning, 3), -1);  // no slot carries 3

    // The other forms take the first free slot.
    EXPECT_EQ(unit.AddThread(503, eThreadPhaseNone, static_cast<eThreadStatus>(4), 3, 0), 0);
    EXPECT_EQ(unit.GetThreadStatus(503), eThreadStatusRunning);
    EXPECT_EQ(unit.ThreadNumber(), 2);
    EXPECT_EQ(unit.AddThread(504, eThreadPhaseNone, eThreadStatusRunning, 0, nullptr, 77), 0);
    EXPECT_EQ(unit.Slot(2)->channel, 3u);  // m_threadNumber after adding one
    EXPECT_EQ(unit.Slot(2)->sessionId, 77);
    EXPECT_EQ(unit.AddThread(505, eThreadPhaseNone, eThreadStatusRunning, 0, nullptr, 78), -1);  // full
    EXPECT_EQ(unit.AddThread(9), nullptr);

    struct Set {
        std::function<int(uint32_t)> set;
        std::function<int64_t(uint32_t)> get;
        int64_t value;
    } sets[] = {
        {[&](uint32_t t) { return unit.SetThreadStatus(t, static_cast<eThreadStatus>(3)); },
         [&](uint32_t t) { return unit.GetThreadStatus(t); }, 3},
        {[&](uint32_t t) { return unit.SetThreadPhase(t, static_cast<eThreadPhase>(2)); },
         [&](uint32_t t) { return unit.GetThreadPhase(t); }, 2},
        {[&](uint32_t t) { return unit.SetTotalBytesTrans(t, 1LL << 40); },
         [&](uint32_t t) { return unit.GetTotalBytesTrans(t); }, 1LL << 40},
        {[&](uint32_t t) { return unit.SetTotalFilesTrans(t, 12); },
         [&](uint32_t t) { return unit.GetTotalFilesTrans(t); }, 12},
    };
    for (auto& s : sets) {
        EXPECT_EQ(s.set(503), 0);
        EXPECT_EQ(s.get(503), s.value);
        EXPECT_EQ(s.set(999), -1);
        EXPECT_EQ(s.get(999), -1);
    }

    EXPECT_EQ(unit.RemoveThread(503), 0);
    EXPECT_EQ(unit.RemoveThread(503), -1);
    EXPECT_EQ(unit.ThreadNumber(), 2);
    EXPECT_EQ(unit.Slot(1)->channel, 0u);
    // A lookup with thread id 0 finds the first free slot.
    EXPECT_EQ(unit.SetTotalFilesTrans(0, 5), 0);
    EXPECT_EQ(unit.Slot(1)->filesTransferred, 5);
    EXPECT_EQ(unit.GetChannelNumber(501), 1);
    EXPECT_EQ(unit.ChannelNumber(), 0u);
    unit.SetNextChannelNumber();
    EXPECT_EQ(unit.ChannelNumber(), 1u);
    // A session handed in for a channel that finds no place is refused, not written through nothing.
    OraSbtJobUnit full(false, eRunStatusJobManager, &m_event, false, c_client, 1, &m_jobControl, 0);
    ASSERT_NE(full.AddThread(1), nullptr);
    CKyNetwork session;
    EXPECT_EQ(full.ConnectWithOraSbtThread(&session, 2), -1);
    EXPECT_TRUE(Sim().HasLog("channel table is full, channel=2 refused"));
}

TEST_F(OraSbtJobUnitTest, JobStatusReachesTheRunningThreads)
{
    struct Case {
        int32_t jobStatus;
        int32_t expected;  // status of a running thread afterwards
    } cases[] = {{4, 4}, {0, 0}, {2, 2}, {6, 6}, {7, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobStatus);
        OraSbtJobUnit unit(false, eRunStatusJobManager, &m_event, false, c_client, 4, &m_jobControl, 0);
        unit.AddThread(11, eThreadPhaseNone, eThreadStatusRunning, 1, 0);
        unit.AddThread(12, eThreadPhaseNone, eThreadStatusRunning, 2, 0);
        unit.AddThread(13, eThreadPhaseNone, eThreadStatusRunning, 3, 0);
        unit.SetThreadStatus(12, eThreadStatusCompleted);
        unit.SetThreadStatus(13, eThreadStatusFailed);
        EXPECT_EQ(unit.SetJobStatus(static_cast<eJobStatus>(c.jobStatus)), 0);
        EXPECT_EQ(unit.GetThreadStatus(11), c.expected);
        EXPECT_EQ(unit.GetThreadStatus(12), eThreadStatusCompleted);
        EXPECT_EQ(unit.GetThreadStatus(13), eThreadStatusFailed);
        EXPECT_EQ(unit.Slot(3)->status, eThreadStatusNone);  // free slots stay
    }
}

// Agent in this process, three channels in three others, over the real sockets.
// The channels pause a minute between their passes: a pause ends as soon as a
// message is there, so each takes its number and its stop well within the
// children's time limit.
TEST_F(OraSbtJobUnitTest, ChannelsConnectGetTheirNumberAndStop)
{
    constexpr int32_t longPauseSec = 60;
    auto agent = AgentUnit(3);
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (uint32_t channel = 1; channel <= 3; ++channel)
        children.emplace_back(new ChildProcess(
            [channel](ChildChannel& out) { return RunChannel(out, channel, c_threadBase + channel, longPauseSec); },
            c_childLimit));

    int connected = 0;
    for (int attempt = 0; attempt < 10 && connected < 3; ++attempt)
        if (agent->ConnectWithOraSbtThread(10) == 0)
            ++connected;
    ASSERT_EQ(connected, 3);
    for (uint32_t channel = 1; channel <= 3; ++channel)
        ASSERT_EQ(agent->AddThread(c_threadBase + channel, eThreadPhaseNone, eThreadStatusRunning, channel), 0);

    for (uint32_t channel = 1; channel <= 3; ++channel)
        EXPECT_EQ(agent->SendNextChannelNumber(c_threadBase + channel), 0);
    EXPECT_EQ(agent->ChannelNumber(), 3u);
    // A thread id that no slot carries sends nothing and still advances the counter.
    const size_t sends = Sim().Count(sim::call::CKyNetwork::SendXDRMessage);
    EXPECT_EQ(agent->SendNextChannelNumber(4242), 0);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::SendXDRMessage), sends);
    EXPECT_EQ(agent->ChannelNumber(), 4u);

    // Stops meant for another thread or another job change nothing on the channel.
    CKyNetwork* second = nullptr;
    for (uint32_t i = 0; i < 3; ++i)
        if (agent->Slot(i)->channel == 2)
            second = agent->Slot(i)->session;
    ASSERT_NE(second, nullptr);
    Send(*second, ORA_MSG_STOP_THREAD, OraStopThreadInfo{c_jobId, c_threadBase + 1});
    Send(*second, ORA_MSG_STOP_JOB, OraStopJobInfo{c_jobId + 1, 0});
    // Each channel says what it took; the second one also what it ignored,
    // which it can only have seen before the stop that follows.
    EXPECT_EQ(agent->SendStopOraThreadsMsg(), 0);
    std::vector<std::string> said;
    for (auto& child : children) {
        const ChildResult result = child->Wait();
        EXPECT_TRUE(result.Succeeded()) << result.output;
        said.push_back(result.output);
    }
    EXPECT_EQ(said[0], "1 quit 0 0");
    EXPECT_EQ(said[1], "1 quit 1 1");
    EXPECT_EQ(said[2], "1 quit 0 0");

    // The channels are gone: a receive drops the first slot whose peer ended.
    const uint32_t firstThread = agent->Slot(0)->threadId;
    EXPECT_EQ(ReceiveNothing(*agent, 1), -1);
    EXPECT_EQ(agent->GetThreadStatus(firstThread), -1);
    EXPECT_TRUE(Sim().HasLog("ReceiveXDRMessage failed with error"));
}

TEST_F(OraSbtJobUnitTest, StopJobForItsJobEndsTheWaitAndContinueTextsAreChecked)
{
    auto agent = AgentUnit(1);
    ChildProcess child(
        [](ChildChannel& out) {
            sim::Simulation::Get().Reset();
            EvEvent event;
            OraSbtJobUnit unit(true, eRunStatusJobManager, &event, false, c_client, 1, nullptr, 0);
            unit.Init(c_jobId, c_server, c_infix, 0, c_noWait, c_jobControlName, nullptr);
            if (unit.ConnectWithBrenvik(1) != 0)
                return 1;
            unit.BeginWait();
            unit.WaitThread();  // on this thread: ends with the stop
            const auto& sim = sim::Simulation::Get();
            out.Say(std::to_string(unit.ChannelNumber()) + " " +
                    (unit.JobControl()->checkQuitFlag() ? "quit" : "running") + " " +
                    (sim.HasLog("Error: unexpected OraThreadInfo->BackupFileName=GetChannelNumber=") ? "1" : "0") +
                    (sim.HasLog("Error: unexpected OraThreadInfo->BackupFileName= (must be") ? "1" : "0") +
                    (sim.HasLog("Error: unexpected msgType(ORA_MSG_STOP_JOB) for Unix") ? "1" : "0") +
                    (sim.HasLog("Error: unexpected msgType=") ? "1" : "0"));
            return 0;
        },
        c_childLimit);
    int rc = 1;
    for (int attempt = 0; attempt < 10 && rc != 0; ++attempt)
        rc = agent->ConnectWithOraSbtThread(10);
    ASSERT_EQ(rc, 0);
    CKyNetwork* session = agent->Slot(0)->session;
    ASSERT_NE(session, nullptr);

    struct Continue {
        const char* text;
    } texts[] = {
        {"GetChannelNumber=12"}, {"GetChannelNumber="}, {"GetChannelNumber=x"}, {"ChannelNumber=5"}, {nullptr}};
    for (const auto& t : texts) {
        OraThreadInfo info{};
        info.JobId = c_jobId;
        info.BackupFileName = const_cast<char*>(t.text);
        Send(*session, ORA_MSG_THREAD_CONTINUE, info);
    }
    kysDatabuf_v2 empty;
    ASSERT_EQ(agent->SendMsg(KELBRANT_CREAT_SUCCESS, empty, session), 0);
    Send(*session, ORA_MSG_STOP_JOB, OraStopJobInfo{c_jobId, 0});
    // 12 from the first text, the next three are refused with a log line, the
    // missing text too; the unknown type is logged; the stop-job ends the wait.
    const ChildResult result = child.Wait();
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, "12 quit 1111");
}

// The text of a continue message as the SBT side reads its channel number.
TEST_F(OraSbtJobUnitTest, ChannelNumberOfAContinueText)
{
    const uint32_t c_untouched = 4242;
    const struct {
        const char* text;
        bool read;
        uint32_t number;
    } cases[] = {
        {"GetChannelNumber=12", true, 12},
        {"GetChannelNumber=0", true, 0},
        {"GetChannelNumber=2147483647", true, 2147483647u},
        // Read as strtol reads: blanks and a sign before, anything after.
        {"GetChannelNumber= +7", true, 7},
        {"GetChannelNumber=-0", true, 0},
        {"GetChannelNumber=5;x", true, 5},
        // No number, or none a channel can carry.
        {"GetChannelNumber=", false, 0},
        {"GetChannelNumber= ", false, 0},
        {"GetChannelNumber=x", false, 0},
        {"GetChannelNumber=-", false, 0},
        {"GetChannelNumber=-1", false, 0},
        {"GetChannelNumber=2147483648", false, 0},
        {"GetChannelNumber=99999999999999999999", false, 0},
        // Another text, or none.
        {"ChannelNumber=5", false, 0},
        {"getchannelnumber=5", false, 0},
        {" GetChannelNumber=5", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        uint32_t number = c_untouched;
        EXPECT_EQ(OraSbtJobUnit::ChannelNumberFrom(c.text, number), c.read);
        EXPECT_EQ(number, c.read ? c.number : c_untouched);
    }
}

TEST_F(OraSbtJobUnitTest, AgentGivesUpOnChannelsThatNeverCome)
{
    KyVirtualClock::Enable();
    auto agent = AgentUnit(4);
    ASSERT_NE(agent->AddThread(3), nullptr);  // channel 3 is connected already
    const int64_t before = KyGetTimeMs();
    EXPECT_EQ(agent->ConnectWithOraSbtThread(10), 1);
    EXPECT_GE(KyGetTimeMs() - before, 30000);
    EXPECT_LT(KyGetTimeMs() - before, 31000);
    EXPECT_TRUE(Sim().HasLog("was waiting 30 secs and failed"));
    EXPECT_TRUE(Sim().HasLog("No socket received in 10 seconds for channel=2 with serviceName=OraSbtSrvcX900_2."));
    EXPECT_FALSE(Sim().HasLog("for channel=3 with"));
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Listen), 3u);
    // Nothing is left listening.
    EXPECT_EQ(access(kynet::ServicePath(ChannelService(4)).c_str(), F_OK), -1);
}

// The attach loop tries every 1800 ms, at most 100 times or until 180 seconds
// have passed, whichever comes first. An attach to a service nobody offers
// waits for it up to its 60-second time-out, as does one to a peer that
// never answers; a refused attach fails at once.
TEST_F(OraSbtJobUnitTest, ChannelGivesUpAfterItsAttachAttemptsOrItsTime)
{
    enum Peer { eNone, eSilent, eRefusing };
    struct Case {
        const char* name;
        eRunStatus status;
        Peer peer;
        size_t attempts;
        const char* service;
        const char* failure;
        const char* giveUp;
    } cases[] = {
        {"job manager, no peer", eRunStatusJobManager, eNone, 3, "OraSbtSrvcX900_2",
         "Attach_RemoteService to connect to Tolvane failed with error [",
         "connection with Brenvik failed(185 secs) for channel=2."},
        {"job manager, silent peer", eRunStatusJobManager, eSilent, 3, "OraSbtSrvcX900_2",
         "Attach_RemoteService to connect to Tolvane failed with error [",
         "connection with Brenvik failed(185 secs) for channel=2."},
        {"job manager, refused", eRunStatusJobManager, eRefusing, 100, "OraSbtSrvcX900_2",
         "Attach_RemoteService to connect to Tolvane failed with error [",
         "connection with Brenvik failed(180 secs) for channel=2."},
        {"command id, refused", eRunStatusCommandId, eRefusing, 100, c_controlService,
         " Attach_RemoteService failed with error [", "connection with Control Proc failed(180 secs) for channel=2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        KyVirtualClock::Enable();
        CKyNetwork silent;
        if (c.peer == eSilent) {
            ASSERT_FALSE(silent.Listen(c.service, CSessionPort(), 0).IsError());
        }
        if (c.peer == eRefusing)
            Sim().Fail(sim::call::CKyNetwork::Attach_RemoteService);
        auto sbt = SbtUnit(c.status);
        const int64_t before = KyGetTimeMs();
        const int32_t rc = c.status == eRunStatusCommandId
                               ? sbt->ConnectWithControlProc(2, c.service, c_client, nullptr)
                               : sbt->ConnectWithBrenvik(2);
        EXPECT_EQ(rc, -1);
        const auto attaches = Sim().CallsTo(sim::call::CKyNetwork::Attach_RemoteService);
        ASSERT_EQ(attaches.size(), c.attempts);
        EXPECT_EQ(attaches.at(0).args.at(1), c.service);
        const int64_t attachWaitMs = c.peer == eRefusing ? 0 : c_attachWaitMs;
        EXPECT_EQ(KyGetTimeMs() - before, static_cast<int64_t>(c.attempts) * (attachWaitMs + c_attachRetryMs));
        EXPECT_TRUE(Sim().HasLog(c.failure));
        EXPECT_TRUE(Sim().HasLog(c.giveUp));
        EXPECT_TRUE(sbt->IsStopped());
        EXPECT_FALSE(sbt->IsConnected());
    }
}

// The loop goes on while the clock shows exactly 180 seconds since it began
// and stops once it shows more. Two attaches wait their full minute for a
// service nobody offers, then refused ones follow 1800 ms apart; the clock
// starts 600 ms into a second, so the 33rd attempt ends at 180.0 s on the
// seconds clock and the 34th at 181.8 s.
TEST_F(OraSbtJobUnitTest, AttachDeadlineIsExactlyOneHundredEightySeconds)
{
    const int64_t startMs = 1700000000600LL;
    const size_t waitingAttempts = 2;
    const size_t attempts = 34;
    const size_t attemptLimit = 100;
    KyVirtualClock::Enable(startMs);
    for (size_t nth = waitingAttempts + 1; nth <= attemptLimit; ++nth) {
        if (nth <= attempts)
            Sim().Fail(sim::call::CKyNetwork::Attach_RemoteService, static_cast<int>(nth));
        else
            Sim().FailIfReached(sim::call::CKyNetwork::Attach_RemoteService, static_cast<int>(nth));
    }
    auto sbt = SbtUnit();
    EXPECT_EQ(sbt->ConnectWithBrenvik(2), -1);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Attach_RemoteService), attempts);
    const int64_t elapsedMs = KyGetTimeMs() - startMs;
    EXPECT_EQ(elapsedMs, static_cast<int64_t>(waitingAttempts) * c_attachWaitMs +
                             static_cast<int64_t>(attempts) * c_attachRetryMs);
    EXPECT_EQ((startMs + elapsedMs) / 1000 - startMs / 1000, c_attachDeadlineSec + 1);
    EXPECT_TRUE(Sim().HasLog("connection with Brenvik failed(181 secs) for channel=2."));
}

TEST_F(OraSbtJobUnitTest, UnresolvableClientGivesUpAtOnce)
{
    // The stop flag stays clear: nothing was tried.
    OraSbtJobUnit unknown(true, eRunStatusJobManager, &m_event, false, "", 1, nullptr, 0);
    EXPECT_EQ(unknown.ConnectWithBrenvik(1), -1);
    EXPECT_TRUE(Sim().HasLog("could not resolve to valid client with name []"));
    EXPECT_FALSE(unknown.IsStopped());
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Attach_RemoteService), 0u);

    OraSbtJobUnit unresolved(true, eRunStatusCommandId, &m_event, false, c_client, 1, nullptr, 0);
    EXPECT_EQ(unresolved.ConnectWithControlProc(1, c_controlService, "no-such-client", nullptr), -1);
    EXPECT_TRUE(Sim().HasLog("could not resolve [no-such-client] to valid client to get mangled host name"));
    EXPECT_TRUE(unresolved.IsStopped());
}

// Every way the SBT side lets go of its main session, for a session it
// attached itself or one the caller handed over, in a job-manager run and in a
// command-id job. A command-id job only disconnects; any other run answers the
// agent's disconnect and releases the session. What the coordinator attached
// itself it releases in any case; a handed-over session of a command-id job
// stays the caller's and stays the main session after its slot let go of it,
// so the destructor disconnects it once more (the test deletes it; the
// sanitizers see any double or missing release).
TEST_F(OraSbtJobUnitTest, SbtSideReleasesItsMainSessionOnce)
{
    enum How { eDisconnectCall, eDestructor, eRemoveByLastSession };
    struct Case {
        eRunStatus status;
        bool handed;
        How how;
        sim::CallName call;
        size_t disconnects;
        bool callerKeeps;
    } cases[] = {
        {eRunStatusJobManager, false, eDisconnectCall, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusJobManager, false, eDestructor, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusJobManager, false, eRemoveByLastSession, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusJobManager, true, eDisconnectCall, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusJobManager, true, eDestructor, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusJobManager, true, eRemoveByLastSession, sim::call::CKyNetwork::ReplyDisconnect, 1, false},
        {eRunStatusCommandId, false, eDisconnectCall, sim::call::CKyNetwork::Disconnect, 1, false},
        {eRunStatusCommandId, false, eDestructor, sim::call::CKyNetwork::Disconnect, 1, false},
        {eRunStatusCommandId, false, eRemoveByLastSession, sim::call::CKyNetwork::Disconnect, 1, false},
        {eRunStatusCommandId, true, eDisconnectCall, sim::call::CKyNetwork::Disconnect, 1, true},
        {eRunStatusCommandId, true, eDestructor, sim::call::CKyNetwork::Disconnect, 1, true},
        {eRunStatusCommandId, true, eRemoveByLastSession, sim::call::CKyNetwork::Disconnect, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.handed ? " handed" : " attached") + " how " + std::to_string(c.how));
        Sim().Reset();
        KyVirtualClock::Disable();
        const std::string service = c.status == eRunStatusCommandId ? c_controlService : ChannelService(1);
        ServiceEnd agentEnd(service);
        CKyNetwork* handed = nullptr;
        auto sbt = SbtUnit(c.status);
        if (c.handed) {
            handed = new CKyNetwork();
            ASSERT_FALSE(handed->Attach_RemoteService("host1", service.c_str(), nullptr, 10).IsError());
            ASSERT_EQ(sbt->ConnectWithControlProc(1, service.c_str(), c_client, handed), 0);
            EXPECT_EQ(sbt->MainSession(), handed);
            EXPECT_EQ(sbt->OwnedSessionCount(), 0u);
        } else {
            ASSERT_EQ(c.status == eRunStatusCommandId
                          ? sbt->ConnectWithControlProc(1, c_controlService, c_client, nullptr)
                          : sbt->ConnectWithBrenvik(1),
                      0);
            EXPECT_EQ(sbt->OwnedSessionCount(), 1u);
        }
        EXPECT_TRUE(sbt->IsConnected());
        KyVirtualClock::Enable();
        const int64_t slept = KyVirtualClock::SleptMs();
        switch (c.how) {
        case eDisconnectCall:
            EXPECT_EQ(sbt->DisconnectWithOraSbtThread(), 0);
            EXPECT_EQ(sbt->MainSession(), nullptr);
            EXPECT_EQ(sbt->DisconnectWithOraSbtThread(), 0);  // nothing left to end
            EXPECT_EQ(sbt->OwnedSessionCount(), 0u);
            break;
        case eDestructor:
            sbt.reset();
            break;
        case eRemoveByLastSession: {
            uint64_t type = 0;
            bool received = false;
            kysDatabuf_v2 buffer;
            EXPECT_EQ(sbt->RecvMsg(type, buffer, 0, received), 0);  // the last session is the main one
            // A thread added on the SBT side takes the last session into its slot.
            ASSERT_EQ(sbt->AddThread(c_threadBase, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
            EXPECT_EQ(sbt->Slot(0)->session, sbt->MainSession());
            EXPECT_EQ(sbt->RemoveThread(), 0);
            EXPECT_EQ(sbt->Slot(0)->session, nullptr);
            EXPECT_EQ(sbt->OwnedSessionCount(), 0u);
            break;
        }
        }
        sbt.reset();
        EXPECT_EQ(KyVirtualClock::SleptMs() - slept, static_cast<int64_t>(c.disconnects) * c_sbtDisconnectPauseMs);
        EXPECT_EQ(Sim().Count(c.call), c.disconnects);
        EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect) + Sim().Count(sim::call::CKyNetwork::ReplyDisconnect),
                  c.disconnects);
        KyVirtualClock::Disable();
        EXPECT_TRUE(agentEnd.SeesTheEnd());
        if (c.callerKeeps) {
            EXPECT_FALSE(handed->IsConnected());
            delete handed;
        }
    }
}

// Every way the agent side lets go of a channel's session, for a session it
// accepted itself or one the caller handed over, with and without the slot's
// disconnect flag, in a job-manager run and in a command-id job. Only the flag
// outside a command-id job disconnects and releases a handed-over session; a
// session the coordinator accepted is released in any case.
TEST_F(OraSbtJobUnitTest, AgentSideReleasesEachChannelSessionOnce)
{
    enum How { eRemoveByThread, eRemoveByLastSession, eDestructor };
    for (const eRunStatus status : {eRunStatusJobManager, eRunStatusCommandId}) {
        for (const bool accepted : {true, false}) {
            for (const bool flag : {false, true}) {
                for (const How how : {eRemoveByThread, eRemoveByLastSession, eDestructor}) {
                    SCOPED_TRACE(std::to_string(status) + (accepted ? " accepted" : " handed") +
                                 (flag ? " flag" : " no flag") + " how " + std::to_string(how));
                    Sim().Reset();
                    const bool ruleReleases = flag && status != eRunStatusCommandId;
                    auto agent = AgentUnit(2, status);
                    std::vector<std::unique_ptr<CKyNetwork>> peers;
                    CKyNetwork* handed = nullptr;
                    if (accepted) {
                        peers = AttachChannels(*agent, 1);
                        ASSERT_NE(agent->Slot(0)->session, nullptr);
                        ASSERT_EQ(agent->OwnedSessionCount(), 2u);  // the listening session and the channel's
                    } else {
                        handed = new CKyNetwork();
                        ASSERT_EQ(agent->ConnectWithOraSbtThread(handed, 1), 0);
                        ASSERT_EQ(agent->OwnedSessionCount(), 0u);
                    }
                    OraSbtThreadSlot* slot = agent->Slot(0);
                    CKyNetwork* session = slot->session;
                    slot->disconnect = flag;
                    ASSERT_EQ(agent->AddThread(c_threadBase, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
                    const size_t ownedBefore = agent->OwnedSessionCount();
                    switch (how) {
                    case eRemoveByThread:
                        EXPECT_EQ(agent->RemoveThread(c_threadBase), 0);
                        break;
                    case eRemoveByLastSession: {
                        kysDatabuf_v2 buffer;
                        agent->freeReceivedMessage(0, buffer, session);
                        EXPECT_EQ(agent->RemoveThread(), 0);
                        break;
                    }
                    case eDestructor:
                        agent.reset();
                        break;
                    }
                    if (agent) {
                        EXPECT_EQ(agent->Slot(0)->session, nullptr);
                        EXPECT_FALSE(agent->Slot(0)->disconnect);
                        EXPECT_EQ(agent->OwnedSessionCount(), ownedBefore - (accepted ? 1 : 0));
                        agent.reset();
                    }
                    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), ruleReleases ? 1u : 0u);
                    if (accepted) {
                        // The channel's process sees its session end either way.
                        EXPECT_TRUE(ReceiveFailsAtOnce(*peers[0]));
                    } else if (!ruleReleases) {
                        delete handed;
                    }
                }
            }
        }
    }
}

// Three connected channels, nothing sent: each is given the full time-out.
TEST_F(OraSbtJobUnitTest, AgentReceiveWaitsOnEveryChannel)
{
    auto agent = AgentUnit(3);
    const auto peers = AttachChannels(*agent, 3);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(agent->Slot(i)->session, nullptr);

    KyVirtualClock::Enable();
    const int64_t before = KyGetTimeMs();
    EXPECT_EQ(ReceiveNothing(*agent, 5), 0);
    EXPECT_EQ(KyGetTimeMs() - before, 15000);
}

// A channel whose peer went away is dropped from the table, even before its
// thread is known (thread id 0), and the other channels stay.
TEST_F(OraSbtJobUnitTest, FailedReceiveDropsThatChannelOnly)
{
    auto agent = AgentUnit(2);
    const auto peers = AttachChannels(*agent, 2);
    ASSERT_NE(agent->Slot(1)->session, nullptr);
    const uint32_t lostChannel = agent->Slot(1)->channel;
    const uint32_t keptChannel = agent->Slot(0)->channel;
    peers[lostChannel - 1]->Disconnect(0);

    KyVirtualClock::Enable();
    EXPECT_EQ(ReceiveNothing(*agent, 1), -1);
    EXPECT_TRUE(Sim().HasLog("ReceiveXDRMessage failed with error"));
    EXPECT_EQ(agent->ChannelIsNotConnected(lostChannel), 1);
    EXPECT_EQ(agent->ChannelIsNotConnected(keptChannel), 0);
    EXPECT_NE(agent->Slot(0)->session, nullptr);
    EXPECT_EQ(agent->ThreadNumber(), 1);
}

TEST_F(OraSbtJobUnitTest, DestructorWaitsForTheWaitThreadAndTheFinishedWorkHold)
{
    // The destructor's pauses between its looks at the hold pass on the virtual clock.
    const int64_t c_holdLookMs = 100;
    const int64_t c_looks = 3;
    KyVirtualClock::Enable();
    std::atomic<bool> destroyed{false};
    auto* unit = new OraSbtJobUnit(true, eRunStatusJobManager, &m_event, false, c_client, 1, nullptr, 0);
    unit->Init(c_jobId, c_server, c_infix, 0, c_noWait, c_jobControlName, nullptr);
    ASSERT_TRUE(SetRegString(c_agentSection, c_finishedWorkHold, "1"));
    unit->BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, unit);  // not connected: it polls until stopped
    std::thread destroyer([&] {
        delete unit;
        destroyed = true;
    });
    wait.join();  // the stop flag ended the wait thread
    // The destructor looked at the registry value several times, and it held it each time.
    WaitUntil([&] { return KyVirtualClock::SleptMs() >= c_looks * c_holdLookMs || destroyed; }, c_testWaitLimit,
              "the destructor's looks at the hold");
    EXPECT_FALSE(destroyed);
    ASSERT_TRUE(DeleteRegistry(c_agentSection, c_finishedWorkHold));
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));
    EXPECT_EQ(Sim().CallsTo(sim::call::KYJobCtrlClient::finishedWorkWithoutExit).at(0).args.at(0), "120000");
}

// Each pass of the wait thread pauses its wait seconds. The destructor's stop
// ends a pause at once.
TEST_F(OraSbtJobUnitTest, WaitThreadPausesItsWaitSecondsEachPass)
{
    const int32_t waitSeconds = 3;
    KyVirtualClock::Enable();
    auto unit = SbtUnit(eRunStatusJobManager, waitSeconds);
    unit->BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, unit.get());  // not connected: every pass only pauses
    WaitUntil([&] { return KyVirtualClock::PolledMs() >= 2 * waitSeconds * 1000; }, c_testWaitLimit,
              "two passes' pauses");
    EXPECT_TRUE(unit->IsWaitThreadRunning());
    unit.reset();
    wait.join();
    EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));
}

// The destructor's stop, and a channel's session let go of, end the wait
// thread's pause at once: measured on the virtual clock from the moment they
// happen, the pause ends far inside its wait seconds.
TEST_F(OraSbtJobUnitTest, TheStopOrAReleasedSessionEndsThePauseAtOnce)
{
    const int32_t pauseSec = 3600;
    const int64_t wellInsideMs = pauseSec * 1000LL / 100;
    const std::string unexpected = "Error: unexpected msgType=";

    // An SBT side without a session: the destructor's stop is all that can end it.
    KyVirtualClock::Enable();
    auto sbt = SbtUnit(eRunStatusJobManager, pauseSec);
    sbt->BeginWait();
    std::thread sbtWait(OraSbtJobUnit::WaitThreadFunction, sbt.get());
    WaitUntil([] { return KyVirtualClock::PolledMs() != 0; }, c_testWaitLimit, "the SBT side's pause to begin");
    int64_t before = KyGetTimeMs();
    sbt.reset();  // returns once the wait thread has ended
    EXPECT_LT(KyGetTimeMs() - before, wellInsideMs);
    sbtWait.join();
    EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));

    // The agent side with two channels: the second one's message waits for
    // the next pass, which the release of the first one's session begins.
    KyVirtualClock::Disable();
    std::unique_ptr<OraSbtJobUnit> agent(
        new OraSbtJobUnit(false, eRunStatusJobManager, &m_event, false, c_client, 2, &m_jobControl, 0));
    ASSERT_EQ(agent->Init(c_jobId, c_server, c_infix, 0, pauseSec, c_jobControlName, nullptr), 0);
    const auto peers = AttachChannels(*agent, 2);
    ASSERT_NE(agent->Slot(0)->session, nullptr);
    ASSERT_NE(agent->Slot(1)->session, nullptr);
    ASSERT_EQ(agent->AddThread(c_threadBase, eThreadPhaseNone, eThreadStatusRunning, agent->Slot(0)->channel), 0);
    kysDatabuf_v2 empty;
    ASSERT_FALSE(peers[agent->Slot(1)->channel - 1]->SendXDRMessage(KELBRANT_CREAT_SUCCESS, empty, 0, 5).IsError());
    KyVirtualClock::Enable();
    agent->BeginWait();
    std::thread agentWait(OraSbtJobUnit::WaitThreadFunction, agent.get());
    WaitUntil([] { return KyVirtualClock::PolledMs() != 0; }, c_testWaitLimit, "the agent side's pause to begin");
    EXPECT_FALSE(Sim().HasLog(unexpected));
    before = KyGetTimeMs();
    ASSERT_EQ(agent->RemoveThread(c_threadBase), 0);  // lets go of the first channel's session
    WaitUntil([&] { return Sim().HasLog(unexpected); }, c_testWaitLimit, "the second channel's message handled");
    EXPECT_LT(KyGetTimeMs() - before, wellInsideMs);
    agent.reset();
    agentWait.join();
}

// On a connected SBT side a message ends the wait thread's pause at once, as
// does the end of its session; the pause never runs its time.
TEST_F(OraSbtJobUnitTest, AMessageOrTheEndOfTheSessionEndsThePause)
{
    const int32_t longPauseSec = 600;
    enum What { eStopMessage, eSessionEnd };
    struct Case {
        What what;
        const char* said;
    } cases[] = {
        {eStopMessage, "RecvMsg received ORA_MSG_STOP_THREAD: stop main thread of Unix process"},
        {eSessionEnd, "RecvMsg failed: disconnect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        Sim().Reset();
        KyVirtualClock::Disable();
        ServiceEnd agentEnd(ChannelService(1));
        auto sbt = SbtUnit(eRunStatusJobManager, longPauseSec);
        ASSERT_EQ(sbt->ConnectWithBrenvik(1), 0);
        ASSERT_EQ(sbt->AddThread(c_threadBase, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
        CKyNetwork& agent = agentEnd.Session();
        KyVirtualClock::Enable();
        const int64_t before = KyGetTimeMs();
        sbt->BeginWait();
        std::thread wait(OraSbtJobUnit::WaitThreadFunction, sbt.get());
        if (c.what == eStopMessage)
            Send(agent, ORA_MSG_STOP_THREAD, OraStopThreadInfo{c_jobId, c_threadBase});
        else
            agent.Disconnect(0);
        wait.join();
        EXPECT_LT(KyGetTimeMs() - before, longPauseSec * 1000);
        EXPECT_TRUE(Sim().HasLog(c.said));
        EXPECT_TRUE(sbt->JobControl()->checkQuitFlag());
        sbt.reset();
    }
}

// With no wait seconds the wait thread takes message after message without
// ever pausing.
TEST_F(OraSbtJobUnitTest, WaitThreadWithoutWaitSecondsNeverPauses)
{
    const size_t frames = 3;
    const std::string unexpected = "Error: unexpected msgType=";
    auto handled = [&] { return LinesStartingWith(unexpected); };
    nettest::RawService agentEnd(ChannelService(1));
    std::thread answer([&] { agentEnd.AnswerAttach(); });
    auto sbt = SbtUnit(eRunStatusJobManager, c_noWait);
    const int connected = sbt->ConnectWithBrenvik(1);
    answer.join();
    ASSERT_EQ(connected, 0);
    KyVirtualClock::Enable();
    sbt->BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, sbt.get());
    for (size_t i = 0; i < frames; ++i)
        EXPECT_TRUE(
            nettest::RawSend(agentEnd.Fd(), nettest::RawFrame(nettest::eMessageFrame, KELBRANT_CREAT_SUCCESS, "")));
    WaitUntil([&] { return handled() >= frames; }, c_testWaitLimit, "every frame handled");
    EXPECT_EQ(KyVirtualClock::SleptMs(), 0);
    EXPECT_TRUE(sbt->IsWaitThreadRunning());
    sbt.reset();
    wait.join();
    EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));
}

// The main session goes (a disconnect, or a reconnect that replaces it) while
// the wait thread is in the middle of receiving a frame on it: it is destroyed
// only after the wait thread let go of it, and the wait thread ends as after
// any lost connection.
TEST_F(OraSbtJobUnitTest, MainSessionGoesOnlyAfterTheWaitThreadLetGoOfIt)
{
    enum How { eDisconnectCall, eReconnect };
    const std::string unexpected = "Error: unexpected msgType=";
    for (const How how : {eDisconnectCall, eReconnect}) {
        SCOPED_TRACE(how);
        Sim().Reset();
        KyVirtualClock::Disable();
        nettest::RawService agentEnd(ChannelService(1));
        std::thread answer([&] { agentEnd.AnswerAttach(); });
        auto sbt = SbtUnit();
        ASSERT_EQ(sbt->ConnectWithBrenvik(1), 0);
        answer.join();
        sbt->BeginWait();
        std::thread wait(OraSbtJobUnit::WaitThreadFunction, sbt.get());  // receives without a pause
        // Once it has logged a message of no known type, the wait thread is receiving.
        ASSERT_TRUE(
            nettest::RawSend(agentEnd.Fd(), nettest::RawFrame(nettest::eMessageFrame, KELBRANT_CREAT_SUCCESS, "")));
        WaitUntil([&] { return Sim().HasLog(unexpected); }, c_testWaitLimit, "the wait thread receiving");
        // A frame whose payload stops short keeps the receive waiting for the rest.
        ASSERT_TRUE(nettest::RawSend(agentEnd.Fd(), nettest::RawFrame(nettest::eMessageFrame, ORA_MSG_STOP_THREAD,
                                                                      std::string(4, '\0'), nettest::c_frameMagic,
                                                                      sizeof(OraStopThreadInfo))));
        ASSERT_TRUE(nettest::WaitUntilPeerHasRead(agentEnd.Fd()));  // it read up to the gap
        KyVirtualClock::Enable();
        if (how == eDisconnectCall) {
            EXPECT_EQ(sbt->DisconnectWithOraSbtThread(), 0);
        } else {
            Sim().Fail(sim::call::CKyNetwork::Attach_RemoteService);
            EXPECT_EQ(sbt->ConnectWithBrenvik(1), -1);
        }
        wait.join();
        EXPECT_TRUE(Sim().HasLog("RecvMsg failed: disconnect"));
        EXPECT_TRUE(sbt->JobControl()->checkQuitFlag());
        EXPECT_EQ(sbt->OwnedSessionCount(), how == eReconnect ? 1u : 0u);  // a reconnect made a new one
        Sim().ClearFaults();
        sbt.reset();
    }
}

// The wait thread matches a stop against the first slot's thread while the
// caller's thread rebinds that slot: stops for other threads are ignored, and
// the stop for the thread the slot holds at last ends the wait.
TEST_F(OraSbtJobUnitTest, StopIsMatchedAgainstTheSlotWhileItChanges)
{
    const uint32_t ownThread = 77;
    const uint32_t otherThread = 5000;
    const size_t foreignStops = 50;
    const std::string ignoredStop = "RecvMsg received ORA_MSG_STOP_THREAD for jobId=";
    auto ignored = [&] { return LinesStartingWith(ignoredStop); };
    ServiceEnd agentEnd(ChannelService(1));
    auto sbt = SbtUnit();
    ASSERT_EQ(sbt->ConnectWithBrenvik(1), 0);
    sbt->BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, sbt.get());
    std::thread stops([&] {
        for (size_t i = 0; i < foreignStops; ++i)
            Send(agentEnd.Session(), ORA_MSG_STOP_THREAD, OraStopThreadInfo{c_jobId, otherThread});
    });
    // The slot changes all the while the wait thread looks at it.
    for (uint32_t thread = 1; ignored() < foreignStops; thread = thread % 1000 + 1) {
        ASSERT_EQ(sbt->AddThread(thread, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
        ASSERT_EQ(sbt->RemoveThread(thread), 0);
    }
    stops.join();
    ASSERT_EQ(sbt->AddThread(ownThread, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
    Send(agentEnd.Session(), ORA_MSG_STOP_THREAD, OraStopThreadInfo{c_jobId, ownThread});
    wait.join();
    EXPECT_TRUE(sbt->JobControl()->checkQuitFlag());
    EXPECT_TRUE(Sim().HasLog("RecvMsg received ORA_MSG_STOP_THREAD: stop main thread of Unix process"));
    EXPECT_EQ(ignored(), foreignStops);
}

TEST_F(OraSbtJobUnitTest, StopToThreadsNeedsTheAgentSideAndValidSessions)
{
    OraSbtJobUnit sbt(true, eRunStatusJobManager, &m_event, false, c_client, 1, nullptr, 0);
    EXPECT_EQ(sbt.SendStopOraThreadsMsg(), -1);
    EXPECT_TRUE(Sim().HasLog("Wrong side (OraSbt)"));

    // Sessions kept by a session server are acquired for the send and released after.
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, c_client, 2, &m_jobControl, 0);
    CKyNetworkServer server;
    CKyNetwork session;
    agent.AddThread(7, eThreadPhaseNone, eThreadStatusRunning, 0, &session, 55);
    EXPECT_EQ(agent.SendStopOraThreadsMsg(&server), -1);  // the server has no session 55
    EXPECT_TRUE(Sim().HasLog("Session object is invalid. Failed before SendMsg()"));
}
