#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "event/EvEvent.h"
#include "job/OraSbtJobUnit.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/CKyNetworkServer.h"
#include "net/KysOraMessages.h"
#include "registry/Registry.h"
#include "support/NetTestSupport.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const int64_t kJobId = 900;
const char* const kClient = "client1*host1*8400*8402";

// A child process that runs `body` and writes what it has to say into a pipe.
// It is killed when it outlives its time.
struct Child {
    pid_t pid = -1;
    int readFd = -1;
};

Child Spawn(const std::function<std::string()>& body, unsigned seconds = 30)
{
    int fds[2];
    if (pipe(fds) != 0)
        return Child();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds);
        const std::string said = body();
        if (!said.empty() && write(fds[1], said.data(), said.size()) < 0)
            _exit(3);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    Child child;
    child.pid = pid;
    child.readFd = fds[0];
    return child;
}

// Waits for the child at most `seconds`, killing it after; answers what it said.
std::string Collect(Child& child, int seconds = 40)
{
    std::string said;
    if (child.pid <= 0)
        return said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char buffer[512];
    ssize_t n;
    while ((n = read(child.readFd, buffer, sizeof(buffer))) > 0)
        said.append(buffer, static_cast<size_t>(n));
    close(child.readFd);
    child.pid = -1;
    return said;
}

// The SBT side of one channel in its own process: connect to the agent, run
// the wait thread until the job-control client is told to quit (or the time is
// up) and say "<channel number> <quit> <stop-thread ignored> <stop-job ignored>".
std::string RunChannel(uint32_t channel, uint32_t threadId, int64_t jobId)
{
    sim::Simulation::Get().Reset();
    EvEvent event;
    std::string said;
    {
        OraSbtJobUnit unit(true, eRunStatusJobManager, &event, false, kClient, 1, nullptr, 0);
        if (unit.Init(jobId, "vh01", "X", 0, 0, "jc", nullptr) != 0)
            return "init-failed";
        if (unit.ConnectWithBrenvik(channel) != 0)
            return "connect-failed";
        unit.AddThread(threadId, eThreadPhaseNone, eThreadStatusRunning, channel);
        unit.BeginWait();
        std::thread wait(OraSbtJobUnit::WaitThreadFunction, &unit);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!unit.JobControl()->checkQuitFlag() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        wait.join();
        const bool quit = unit.JobControl()->checkQuitFlag();
        said = std::to_string(unit.ChannelNumber()) + " " + (quit ? "quit" : "running") + " " +
               (sim::Simulation::Get().HasLog("RecvMsg received ORA_MSG_STOP_THREAD for jobId=") ? "1" : "0") + " " +
               (sim::Simulation::Get().HasLog("RecvMsg received ORA_MSG_STOP_JOB for jobId=") ? "1" : "0");
    }
    return said;
}

// Attaches `count` channel sessions of this process to the agent's services
// "OraSbtSrvcX900_<n>" while the agent accepts them; the sessions stay open
// as long as the caller keeps them.
std::vector<std::unique_ptr<CKyNetwork>> AttachChannels(OraSbtJobUnit& agent, uint32_t count)
{
    std::vector<std::unique_ptr<CKyNetwork>> peers;
    std::vector<std::thread> attachers;
    for (uint32_t channel = 1; channel <= count; ++channel) {
        peers.emplace_back(new CKyNetwork());
        CKyNetwork* peer = peers.back().get();
        attachers.emplace_back([peer, channel] {
            const std::string service = "OraSbtSrvcX900_" + std::to_string(channel);
            for (int attempt = 0; attempt < 500; ++attempt) {
                if (!peer->Attach_RemoteService("host1", service.c_str(), nullptr, 10).IsError())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    uint32_t connected = 0;
    for (int attempt = 0; attempt < 10 && connected < count; ++attempt)
        if (agent.ConnectWithOraSbtThread(10) == 0)
            ++connected;
    for (auto& attacher : attachers)
        attacher.join();
    return peers;
}

}  // namespace

class OraSbtJobUnitTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        setenv("ORA_REGISTRY_ROOT", (TempDir() + "/registry").c_str(), 1);
        mkdir((TempDir() + "/registry").c_str(), 0700);
    }
    void TearDown() override
    {
        unsetenv("ORA_REGISTRY_ROOT");
        NetFixture::TearDown();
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
        {false, eRunStatusJobManager, 4, true, 4}, {false, eRunStatusCommandId, 2, true, 2},
        {true, eRunStatusJobManager, 4, true, 1},  {true, eRunStatusCommandId, 4, true, 1},
        {false, eRunStatusCommandLine, 4, true, 1}, {false, eRunStatusUnknown, 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        OraSbtJobUnit unit(c.sbt, c.status, &m_event, false, kClient, c.channels, &m_jobControl, 0);
        EXPECT_EQ(unit.IsInitialised(), c.initialised);
        EXPECT_EQ(unit.SlotCount(), c.slots);
        unit.SetJobControl(nullptr);  // the fixture owns it
    }
    EXPECT_TRUE(Sim().HasLog("m_DbThread failed m_runStatus=0"));

    OraSbtJobUnit noTable(false, eRunStatusUnknown, &m_event, false, kClient, 4, &m_jobControl, 0);
    EXPECT_EQ(noTable.AddThread(1), nullptr);
    EXPECT_EQ(noTable.AddThread(7, eThreadPhaseNone, eThreadStatusRunning, 1, 0), -1);
    EXPECT_EQ(noTable.GetThreadStatus(0), -1);
    EXPECT_EQ(noTable.ChannelIsNotConnected(1), 1);

    OraSbtJobUnit agentWithoutControl(false, eRunStatusJobManager, &m_event, false, kClient, 2, nullptr, 0);
    EXPECT_TRUE(Sim().HasLog("Error: m_jobControl was not initialized on Client Agent Side"));
    EXPECT_TRUE(agentWithoutControl.IsInitialised());
}

TEST_F(OraSbtJobUnitTest, InitNamesTheServiceAndJoinsTheJobControl)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 2, &m_jobControl, 0);
    EXPECT_EQ(agent.Init(kJobId, "vh01", "Infix", 0, 5, "jc", nullptr), 0);
    EXPECT_STREQ(agent.ServiceName(), "OraSbtSrvcInfix900");
    EXPECT_TRUE(Sim().CallsTo("KYJobCtrlClient::Init").empty());  // the agent's stays the caller's

    OraSbtJobUnit named(false, eRunStatusCommandId, &m_event, false, kClient, 2, &m_jobControl, 0);
    const std::string longName(150, 'n');
    EXPECT_EQ(named.Init(kJobId, "vh01", "Infix", 0, 5, "jc", longName.c_str()), 0);
    EXPECT_EQ(std::string(named.ServiceName()), longName.substr(0, 99));

    OraSbtJobUnit cmdline(false, eRunStatusCommandLine, &m_event, false, kClient, 2, &m_jobControl, 0);
    EXPECT_EQ(cmdline.Init(kJobId, "vh01", "Infix", 0, 5, "jc", "svc"), 0);
    EXPECT_STREQ(cmdline.ServiceName(), "");

    Sim().Reset();
    {
        OraSbtJobUnit sbt(true, eRunStatusJobManager, &m_event, false, kClient, 1, nullptr, 0);
        EXPECT_EQ(sbt.Init(kJobId, "vh01", "Infix", 0, 5, "jc", nullptr), 0);
        const auto calls = Sim().CallsTo("KYJobCtrlClient::Init");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{"900", "vh01", "7", "4", "jc"}));
        Sim().Fail("KYJobCtrlClient::Init");
        EXPECT_EQ(sbt.Init(kJobId, "vh01", "Infix", 0, 5, "jc", nullptr), -1);
        EXPECT_TRUE(Sim().HasLog("m_jobControl->Init(NONCONTROLMONITOR) failed"));
    }
    // The SBT side owns the job-control client it made and ends it.
    EXPECT_EQ(Sim().Count("KYJobCtrlClient::finishedWorkWithoutExit"), 1u);
    Sim().Reset();
    OraSbtJobUnit sbtCmdline(true, eRunStatusCommandLine, &m_event, false, kClient, 1, nullptr, 0);
    sbtCmdline.Init(kJobId, "vh01", "Infix", 0, 5, "jc", nullptr);
    EXPECT_EQ(Sim().CallsTo("KYJobCtrlClient::Init").at(0).args.at(2), "1");  // CONTROL
}

TEST_F(OraSbtJobUnitTest, ChannelTableOperations)
{
    OraSbtJobUnit unit(false, eRunStatusJobManager, &m_event, false, kClient, 3, &m_jobControl, 0);
    // A slot taken for a channel, then bound to the channel's thread.
    OraSbtThreadSlot* slot = unit.AddThread(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(unit.ThreadNumber(), 1);
    EXPECT_EQ(unit.ChannelIsNotConnected(2), 0);
    EXPECT_EQ(unit.ChannelIsNotConnected(3), 1);
    EXPECT_EQ(unit.AddThread(501, eThreadPhaseNone, eThreadStatusRunning, 2), 0);
    EXPECT_EQ(slot->threadId, 501u);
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
    OraSbtJobUnit full(false, eRunStatusJobManager, &m_event, false, kClient, 1, &m_jobControl, 0);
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
        OraSbtJobUnit unit(false, eRunStatusJobManager, &m_event, false, kClient, 4, &m_jobControl, 0);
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
TEST_F(OraSbtJobUnitTest, ChannelsConnectGetTheirNumberAndStop)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 3, &m_jobControl, 0);
    ASSERT_EQ(agent.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
    std::vector<Child> children;
    for (uint32_t channel = 1; channel <= 3; ++channel)
        children.push_back(Spawn([channel] { return RunChannel(channel, 1000 + channel, kJobId); }));

    int connected = 0;
    for (int attempt = 0; attempt < 10 && connected < 3; ++attempt)
        if (agent.ConnectWithOraSbtThread(10) == 0)
            ++connected;
    ASSERT_EQ(connected, 3);
    for (uint32_t channel = 1; channel <= 3; ++channel)
        ASSERT_EQ(agent.AddThread(1000 + channel, eThreadPhaseNone, eThreadStatusRunning, channel), 0);

    for (uint32_t channel = 1; channel <= 3; ++channel)
        EXPECT_EQ(agent.SendNextChannelNumber(1000 + channel), 0);
    EXPECT_EQ(agent.ChannelNumber(), 3u);
    // A thread id that no slot carries sends nothing and still advances the counter.
    const size_t sends = Sim().Count("CKyNetwork::SendXDRMessage");
    EXPECT_EQ(agent.SendNextChannelNumber(4242), 0);
    EXPECT_EQ(Sim().Count("CKyNetwork::SendXDRMessage"), sends);
    EXPECT_EQ(agent.ChannelNumber(), 4u);

    // Stops meant for another thread or another job change nothing on the channel.
    const OraSbtThreadSlot* second = nullptr;
    for (uint32_t i = 0; i < 3; ++i)
        if (agent.Slot(i)->channel == 2)
            second = agent.Slot(i);
    ASSERT_NE(second, nullptr);
    OraStopThreadInfo wrongThread{kJobId, 1001};
    kysDatabuf_v2 wrongThreadBuffer;
    wrongThreadBuffer.setExternalBuffer(&wrongThread, sizeof(wrongThread));
    EXPECT_EQ(agent.SendMsg(ORA_MSG_STOP_THREAD, wrongThreadBuffer, second->session), 0);
    OraStopJobInfo otherJob{kJobId + 1, 0};
    kysDatabuf_v2 otherJobBuffer;
    otherJobBuffer.setExternalBuffer(&otherJob, sizeof(otherJob));
    EXPECT_EQ(agent.SendMsg(ORA_MSG_STOP_JOB, otherJobBuffer, second->session), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    EXPECT_EQ(agent.SendStopOraThreadsMsg(), 0);
    std::vector<std::string> said;
    for (auto& child : children)
        said.push_back(Collect(child));
    EXPECT_EQ(said[0], "1 quit 0 0");
    EXPECT_EQ(said[1], "1 quit 1 1");
    EXPECT_EQ(said[2], "1 quit 0 0");

    // The channels are gone: a receive drops the first slot whose peer ended.
    uint64_t type = 0;
    bool received = false;
    OraThreadInfo record{};
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    const uint32_t firstThread = agent.Slot(0)->threadId;
    EXPECT_EQ(agent.RecvMsg(type, buffer, 1, received), -1);
    EXPECT_FALSE(received);
    EXPECT_EQ(agent.GetThreadStatus(firstThread), -1);
    EXPECT_TRUE(Sim().HasLog("ReceiveXDRMessage failed with error"));
}

TEST_F(OraSbtJobUnitTest, StopJobForItsJobEndsTheWaitAndContinueTextsAreChecked)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 1, &m_jobControl, 0);
    ASSERT_EQ(agent.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
    Child child = Spawn([] {
        sim::Simulation::Get().Reset();
        EvEvent event;
        OraSbtJobUnit unit(true, eRunStatusJobManager, &event, false, kClient, 1, nullptr, 0);
        unit.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr);
        if (unit.ConnectWithBrenvik(1) != 0)
            return std::string("connect-failed");
        unit.BeginWait();
        unit.WaitThread();  // on this thread: ends with the stop
        const auto& sim = sim::Simulation::Get();
        return std::to_string(unit.ChannelNumber()) + " " + (unit.JobControl()->checkQuitFlag() ? "quit" : "running") +
               " " + (sim.HasLog("Error: unexpected OraThreadInfo->BackupFileName=GetChannelNumber=") ? "1" : "0") +
               (sim.HasLog("Error: unexpected OraThreadInfo->BackupFileName= (must be") ? "1" : "0") +
               (sim.HasLog("Error: unexpected msgType(ORA_MSG_STOP_JOB) for Unix") ? "1" : "0") +
               (sim.HasLog("Error: unexpected msgType=") ? "1" : "0");
    });
    int rc = 1;
    for (int attempt = 0; attempt < 10 && rc != 0; ++attempt)
        rc = agent.ConnectWithOraSbtThread(10);
    ASSERT_EQ(rc, 0);
    CKyNetwork* session = agent.Slot(0)->session;
    ASSERT_NE(session, nullptr);

    struct Continue {
        const char* text;
    } texts[] = {{"GetChannelNumber=12"}, {"GetChannelNumber="}, {"ChannelNumber=5"}, {nullptr}};
    for (const auto& t : texts) {
        OraThreadInfo info{};
        info.JobId = kJobId;
        info.BackupFileName = const_cast<char*>(t.text);
        kysDatabuf_v2 buffer;
        buffer.setExternalBuffer(&info, sizeof(info));
        ASSERT_EQ(agent.SendMsg(ORA_MSG_THREAD_CONTINUE, buffer, session), 0);
    }
    kysDatabuf_v2 empty;
    ASSERT_EQ(agent.SendMsg(KELBRANT_CREAT_SUCCESS, empty, session), 0);
    OraStopJobInfo stop{kJobId, 0};
    kysDatabuf_v2 stopBuffer;
    stopBuffer.setExternalBuffer(&stop, sizeof(stop));
    ASSERT_EQ(agent.SendMsg(ORA_MSG_STOP_JOB, stopBuffer, session), 0);
    // 12 from the first text, the next two are refused with a log line, the
    // missing text too; the unknown type is logged; the stop-job ends the wait.
    EXPECT_EQ(Collect(child), "12 quit 1111");
}

TEST_F(OraSbtJobUnitTest, AgentGivesUpOnChannelsThatNeverCome)
{
    KyVirtualClock::Enable();
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 4, &m_jobControl, 0);
    ASSERT_EQ(agent.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
    ASSERT_NE(agent.AddThread(3), nullptr);  // channel 3 is connected already
    const int64_t before = KyGetTimeMs();
    EXPECT_EQ(agent.ConnectWithOraSbtThread(10), 1);
    EXPECT_GE(KyGetTimeMs() - before, 30000);
    EXPECT_LT(KyGetTimeMs() - before, 31000);
    EXPECT_TRUE(Sim().HasLog("was waiting 30 secs and failed"));
    EXPECT_TRUE(Sim().HasLog("No socket received in 10 seconds for channel=2 with serviceName=OraSbtSrvcX900_2."));
    EXPECT_FALSE(Sim().HasLog("for channel=3 with"));
    EXPECT_EQ(Sim().Count("CKyNetwork::Listen"), 3u);
    // Nothing is left listening.
    EXPECT_EQ(access(CKyNetwork::ServicePath("OraSbtSrvcX900_4").c_str(), F_OK), -1);
}

// The attach loop tries every 1800 ms, at most 100 times or until 180 seconds
// have passed, whichever comes first.
TEST_F(OraSbtJobUnitTest, ChannelGivesUpAfterItsAttachAttemptsOrItsTime)
{
    struct Case {
        const char* name;
        eRunStatus status;
        bool silentPeer;  // a service that takes the attach and never answers it (60 s each)
        size_t attempts;
        const char* service;
        const char* failure;
        const char* giveUp;
    } cases[] = {
        {"job manager, no peer", eRunStatusJobManager, false, 100, "OraSbtSrvcX900_2",
         "Attach_RemoteService to connect to Tolvane failed with error [",
         "connection with Brenvik failed(180 secs) for channel=2."},
        {"job manager, silent peer", eRunStatusJobManager, true, 3, "OraSbtSrvcX900_2",
         "Attach_RemoteService to connect to Tolvane failed with error [",
         "connection with Brenvik failed(185 secs) for channel=2."},
        {"command id, no peer", eRunStatusCommandId, false, 100, "KYCMD_X",
         " Attach_RemoteService failed with error [", "connection with Control Proc failed(180 secs) for channel=2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        KyVirtualClock::Enable();
        CKyNetwork silent;
        if (c.silentPeer) {
            ASSERT_FALSE(silent.Listen(c.service, CSessionPort(), 0).IsError());
        }
        OraSbtJobUnit sbt(true, c.status, &m_event, false, kClient, 1, nullptr, 0);
        ASSERT_EQ(sbt.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
        const int64_t before = KyGetTimeMs();
        const int32_t rc = c.status == eRunStatusCommandId ? sbt.ConnectWithControlProc(2, c.service, kClient, nullptr)
                                                           : sbt.ConnectWithBrenvik(2);
        EXPECT_EQ(rc, -1);
        const auto attaches = Sim().CallsTo("CKyNetwork::Attach_RemoteService");
        ASSERT_EQ(attaches.size(), c.attempts);
        EXPECT_EQ(attaches.at(0).args.at(1), c.service);
        const int64_t attachWaitMs = c.silentPeer ? 60000 : 0;
        EXPECT_EQ(KyGetTimeMs() - before, static_cast<int64_t>(c.attempts) * (attachWaitMs + 1800));
        EXPECT_TRUE(Sim().HasLog(c.failure));
        EXPECT_TRUE(Sim().HasLog(c.giveUp));
        EXPECT_TRUE(sbt.IsStopped());
        EXPECT_FALSE(sbt.IsConnected());
    }
}

TEST_F(OraSbtJobUnitTest, UnresolvableClientGivesUpAtOnce)
{
    // The stop flag stays clear: nothing was tried.
    OraSbtJobUnit unknown(true, eRunStatusJobManager, &m_event, false, "", 1, nullptr, 0);
    EXPECT_EQ(unknown.ConnectWithBrenvik(1), -1);
    EXPECT_TRUE(Sim().HasLog("could not resolve to valid client with name []"));
    EXPECT_FALSE(unknown.IsStopped());
    EXPECT_EQ(Sim().Count("CKyNetwork::Attach_RemoteService"), 0u);
}

// The SBT side of a command-id job only disconnects the main session that the
// caller handed over; every other run status answers the agent's disconnect
// and releases it.
TEST_F(OraSbtJobUnitTest, SbtSideDisconnectsItsMainSessionByRunStatus)
{
    struct Case {
        eRunStatus status;
        const char* call;
        const char* otherCall;
        bool callerKeepsSession;
    } cases[] = {
        {eRunStatusCommandId, "CKyNetwork::Disconnect", "CKyNetwork::ReplyDisconnect", true},
        {eRunStatusJobManager, "CKyNetwork::ReplyDisconnect", "CKyNetwork::Disconnect", false},
        {eRunStatusCommandLine, "CKyNetwork::ReplyDisconnect", "CKyNetwork::Disconnect", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Sim().Reset();
        KyVirtualClock::Enable();
        CKyNetwork* handed = new CKyNetwork();
        {
            OraSbtJobUnit sbt(true, c.status, &m_event, false, kClient, 1, nullptr, 0);
            EXPECT_EQ(sbt.ConnectWithControlProc(1, "KYCMD_X", "ctl", handed), 0);
            EXPECT_EQ(sbt.MainSession(), handed);
            EXPECT_TRUE(sbt.IsConnected());
            const int64_t slept = KyVirtualClock::SleptMs();
            EXPECT_EQ(sbt.DisconnectWithOraSbtThread(), 0);
            EXPECT_EQ(KyVirtualClock::SleptMs() - slept, 900);
            EXPECT_EQ(sbt.MainSession(), nullptr);
            EXPECT_EQ(sbt.DisconnectWithOraSbtThread(), 0);  // nothing left to end
        }
        EXPECT_EQ(Sim().Count(c.call), 1u);
        EXPECT_EQ(Sim().Count(c.otherCall), 0u);
        if (c.callerKeepsSession)
            delete handed;
    }

    Sim().Reset();
    OraSbtJobUnit unresolved(true, eRunStatusCommandId, &m_event, false, kClient, 1, nullptr, 0);
    EXPECT_EQ(unresolved.ConnectWithControlProc(1, "KYCMD_X", "no-such-client", nullptr), -1);
    EXPECT_TRUE(Sim().HasLog("could not resolve [no-such-client] to valid client to get mangled host name"));
    EXPECT_TRUE(unresolved.IsStopped());
}

// On the agent side a removed channel's session is disconnected and released
// only when its disconnect flag is set, and never in a command-id job.
TEST_F(OraSbtJobUnitTest, AgentSideReleasesSlotSessionsByTheirFlag)
{
    struct Case {
        eRunStatus status;
        bool flag;
        bool released;
    } cases[] = {
        {eRunStatusJobManager, false, false},
        {eRunStatusJobManager, true, true},
        {eRunStatusCommandId, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.flag ? " flag" : " no flag"));
        Sim().Reset();
        CKyNetwork* session = new CKyNetwork();
        OraSbtJobUnit agent(false, c.status, &m_event, false, kClient, 2, &m_jobControl, 0);
        OraSbtThreadSlot* slot = agent.AddThread(1);
        ASSERT_NE(slot, nullptr);
        slot->session = session;
        slot->disconnect = c.flag;
        ASSERT_EQ(agent.AddThread(31, eThreadPhaseNone, eThreadStatusRunning, 1), 0);
        EXPECT_EQ(agent.RemoveThread(31), 0);
        EXPECT_EQ(agent.Slot(0)->session, nullptr);
        EXPECT_FALSE(agent.Slot(0)->disconnect);
        EXPECT_EQ(agent.ThreadNumber(), 0);
        EXPECT_EQ(Sim().Count("CKyNetwork::Disconnect"), c.released ? 1u : 0u);
        if (!c.released)
            delete session;
    }
}

// Three connected channels, nothing sent: each is given the full time-out.
TEST_F(OraSbtJobUnitTest, AgentReceiveWaitsOnEveryChannel)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 3, &m_jobControl, 0);
    ASSERT_EQ(agent.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
    const auto peers = AttachChannels(agent, 3);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(agent.Slot(i)->session, nullptr);

    KyVirtualClock::Enable();
    uint64_t type = 0;
    bool received = false;
    OraThreadInfo record{};
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    const int64_t before = KyGetTimeMs();
    EXPECT_EQ(agent.RecvMsg(type, buffer, 5, received), 0);
    EXPECT_FALSE(received);
    EXPECT_EQ(KyGetTimeMs() - before, 15000);
}

// A channel whose peer went away is dropped from the table, even before its
// thread is known (thread id 0), and the other channels stay.
TEST_F(OraSbtJobUnitTest, FailedReceiveDropsThatChannelOnly)
{
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 2, &m_jobControl, 0);
    ASSERT_EQ(agent.Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
    const auto peers = AttachChannels(agent, 2);
    ASSERT_NE(agent.Slot(1)->session, nullptr);
    const uint32_t lostChannel = agent.Slot(1)->channel;
    const uint32_t keptChannel = agent.Slot(0)->channel;
    peers[lostChannel - 1]->Disconnect(0);

    KyVirtualClock::Enable();
    uint64_t type = 0;
    bool received = false;
    OraThreadInfo record{};
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&record, sizeof(record));
    EXPECT_EQ(agent.RecvMsg(type, buffer, 1, received), -1);
    EXPECT_FALSE(received);
    EXPECT_TRUE(Sim().HasLog("ReceiveXDRMessage failed with error"));
    EXPECT_EQ(agent.ChannelIsNotConnected(lostChannel), 1);
    EXPECT_EQ(agent.ChannelIsNotConnected(keptChannel), 0);
    EXPECT_NE(agent.Slot(0)->session, nullptr);
    EXPECT_EQ(agent.ThreadNumber(), 1);
}

TEST_F(OraSbtJobUnitTest, DestructorWaitsForTheWaitThreadAndTheFinishedWorkHold)
{
    std::atomic<bool> destroyed{false};
    auto* unit = new OraSbtJobUnit(true, eRunStatusJobManager, &m_event, false, kClient, 1, nullptr, 0);
    unit->Init(kJobId, "vh01", "X", 0, 0, "jc", nullptr);
    ASSERT_TRUE(SetRegString("OracleAgent", "JobControlfinishedWorkWithOutExitWait", "1"));
    unit->BeginWait();
    std::thread wait(OraSbtJobUnit::WaitThreadFunction, unit);  // not connected: it polls until stopped
    std::thread destroyer([&] {
        delete unit;
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(destroyed);  // the registry value holds it
    wait.join();              // the stop flag ended the wait thread
    ASSERT_TRUE(DeleteRegistry("OracleAgent", "JobControlfinishedWorkWithOutExitWait"));
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));
    EXPECT_EQ(Sim().CallsTo("KYJobCtrlClient::finishedWorkWithoutExit").at(0).args.at(0), "120000");
}

// Each pass of the wait thread pauses the wait seconds; with 0 it polls
// without a pause. The destructor's stop ends it.
TEST_F(OraSbtJobUnitTest, WaitThreadPausesItsWaitSecondsEachPass)
{
    for (const int32_t waitSeconds : {0, 3}) {
        SCOPED_TRACE(waitSeconds);
        Sim().Reset();
        KyVirtualClock::Enable();
        auto* unit = new OraSbtJobUnit(true, eRunStatusJobManager, &m_event, false, kClient, 1, nullptr, 0);
        unit->Init(kJobId, "vh01", "X", 0, waitSeconds, "jc", nullptr);
        unit->BeginWait();
        std::thread wait(OraSbtJobUnit::WaitThreadFunction, unit);  // not connected: every pass only pauses
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t slept = KyVirtualClock::SleptMs();
        if (waitSeconds == 0) {
            EXPECT_EQ(slept, 0);
        } else {
            EXPECT_GT(slept, 0);
            EXPECT_EQ(slept % (waitSeconds * 1000), 0);
        }
        EXPECT_TRUE(unit->IsWaitThreadRunning());
        delete unit;
        wait.join();
        EXPECT_TRUE(Sim().HasLog("[900] WaitThread complete."));
    }
}

TEST_F(OraSbtJobUnitTest, StopToThreadsNeedsTheAgentSideAndValidSessions)
{
    OraSbtJobUnit sbt(true, eRunStatusJobManager, &m_event, false, kClient, 1, nullptr, 0);
    EXPECT_EQ(sbt.SendStopOraThreadsMsg(), -1);
    EXPECT_TRUE(Sim().HasLog("Wrong side (OraSbt)"));

    // Sessions kept by a session server are acquired for the send and released after.
    OraSbtJobUnit agent(false, eRunStatusJobManager, &m_event, false, kClient, 2, &m_jobControl, 0);
    CKyNetworkServer server;
    CKyNetwork session;
    agent.AddThread(7, eThreadPhaseNone, eThreadStatusRunning, 0, &session, 55);
    EXPECT_EQ(agent.SendStopOraThreadsMsg(&server), -1);  // the server has no session 55
    EXPECT_TRUE(Sim().HasLog("Session object is invalid. Failed before SendMsg()"));
}
