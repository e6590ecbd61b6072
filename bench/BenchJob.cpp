// Rows of the job services: SBT channels connecting to the agent alone and
// together, a stop noticed by a channel, the channel coordinator's destructor
// and a typed frame over a local socket. Each is measured beside its limit in
// the same run.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/Bench.h"
#include "dbcontext/RunStatus.h"
#include "event/EvEvent.h"
#include "job/OraSbtJobUnit.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "sim/Simulation.h"
#include "util/KyTime.h"

namespace {

const char* const c_runDirSetting = "ORA_RUN_DIR";
const char* const c_registrySetting = "ORA_REGISTRY_ROOT";
const char* const c_client = "client1*host1*7010*7012";
const char* const c_host = "host1";
const char* const c_server = "vh01";
const char* const c_infix = "B";
const char* const c_jobControlName = "jc";
const char* const c_frameService = "bench_frame";
const int64_t c_jobId = 77;
const uint32_t c_threadBase = 5000;
const int32_t c_waitSeconds = 1;
const int c_timeoutSec = 30;
// The SBT side's fixed pause before it disconnects; the limit of a channel
// pays it as well.
const uint32_t c_disconnectPauseMs = 900;
// What a stop and the destructor may take at most.
const double c_budgetMicros = 10000;
const size_t c_roundTripBytes = 64;
// A frame's header on the wire, and the stop record's two numbers.
const size_t c_frameBytes = 24 + 16;
const std::chrono::microseconds c_pollStep{50};

double MicrosSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

std::string Format(const char* format, double a, double b)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// A private run directory and registry root for one row, and a simulation that
// only counts calls, gone with the row.
class Scratch {
public:
    Scratch()
    {
        char pattern[] = "/tmp/orabench-job.XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "";
        const std::string run = m_dir + "/run";
        ::mkdir(run.c_str(), 0700);
        ::setenv(c_runDirSetting, run.c_str(), 1);
        ::setenv(c_registrySetting, (m_dir + "/registry").c_str(), 1);
        sim::Simulation::Get().Reset();
        sim::Simulation::Get().SetLogLimit(0);
    }
    ~Scratch()
    {
        ::unsetenv(c_runDirSetting);
        ::unsetenv(c_registrySetting);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    std::string m_dir;
};

// The SBT side of one channel: connected to the agent, its wait thread
// running. The wait thread is joined after the coordinator is gone, as the
// coordinator's destructor waits for it.
class Channel {
public:
    explicit Channel(uint32_t channel)
        : m_unit(new OraSbtJobUnit(true, eRunStatusJobManager, &m_event, false, c_client, 1, nullptr, 0))
    {
        m_ok = m_unit->Init(c_jobId, c_server, c_infix, 0, c_waitSeconds, c_jobControlName, nullptr) == 0 &&
               m_unit->ConnectWithBrenvik(channel) == 0 &&
               m_unit->AddThread(c_threadBase + channel, eThreadPhaseNone, eThreadStatusRunning, channel) == 0;
        m_unit->BeginWait();
        m_wait = std::thread(OraSbtJobUnit::WaitThreadFunction, m_unit.get());
    }
    ~Channel() { End(); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool Ok() const { return m_ok; }
    OraSbtJobUnit& Unit() { return *m_unit; }
    bool HoldsItsNumber() const { return m_unit && m_unit->ChannelNumber() != 0; }
    // False when the number did not come within the time-out.
    bool WaitForNumber()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c_timeoutSec);
        while (m_ok && !HoldsItsNumber() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(c_pollStep);
        return HoldsItsNumber();
    }
    void Disconnect() { m_unit->DisconnectKysOASBT(m_unit->MainSession(), true); }
    void End()
    {
        m_unit.reset();
        if (m_wait.joinable())
            m_wait.join();
    }

private:
    EvEvent m_event;
    std::unique_ptr<OraSbtJobUnit> m_unit;
    std::thread m_wait;
    bool m_ok = false;
};

// The agent side: accepts `count` channels in a thread of its own and sends
// each its number as it comes.
class Agent {
public:
    explicit Agent(uint32_t count)
        : m_unit(new OraSbtJobUnit(false, eRunStatusJobManager, &m_event, false, c_client, count, &m_jobControl, 0))
    {
        m_unit->Init(c_jobId, c_server, c_infix, 0, 0, c_jobControlName, nullptr);
        m_thread = std::thread([this, count] {
            for (uint32_t channel = 1; channel <= count; ++channel) {
                if (m_unit->ConnectWithOraSbtThread(c_timeoutSec) != 0 ||
                    m_unit->AddThread(c_threadBase + channel, eThreadPhaseNone, eThreadStatusRunning, channel) != 0 ||
                    m_unit->SendNextChannelNumber(c_threadBase + channel) != 0)
                    return;
                ++m_served;
            }
        });
    }
    ~Agent()
    {
        Join();
        m_unit.reset();
    }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    uint32_t Served() const { return m_served; }
    OraSbtJobUnit& Unit() { return *m_unit; }

private:
    EvEvent m_event;
    KYJobCtrlClient m_jobControl;
    std::unique_ptr<OraSbtJobUnit> m_unit;
    std::thread m_thread;
    std::atomic<uint32_t> m_served{0};
};

// `count` channels start together; answers the microseconds until every one
// held its number and disconnected, or -1 when one failed.
double ChannelsTogether(uint32_t count)
{
    Agent agent(count);
    std::atomic<bool> failed{false};
    std::vector<std::thread> channels;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t channel = 1; channel <= count; ++channel)
        channels.emplace_back([channel, &failed] {
            Channel sbt(channel);
            if (!sbt.Ok() || !sbt.WaitForNumber()) {
                failed = true;
                return;
            }
            sbt.Disconnect();
        });
    for (auto& channel : channels)
        channel.join();
    const double spent = MicrosSince(start);
    agent.Join();
    return failed || agent.Served() != count ? -1 : spent;
}

// A plain local socket's connect and one 64-byte round trip, then the same
// fixed pause the channel makes before it disconnects.
void RawChannel()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    unsigned char bytes[c_roundTripBytes] = {};
    std::thread peer([fd = pair[1]] {
        unsigned char in[c_roundTripBytes];
        if (::read(fd, in, sizeof(in)) > 0 && ::write(fd, in, sizeof(in)) < 0) {
            // The reader sees the end instead.
        }
    });
    if (::write(pair[0], bytes, sizeof(bytes)) > 0 && ::read(pair[0], bytes, sizeof(bytes)) < 0) {
        // Nothing came back; the pause follows all the same.
    }
    peer.join();
    ::close(pair[0]);
    ::close(pair[1]);
    KyMilliSleep(c_disconnectPauseMs);
}

// How long a thread blocked in a read takes to return once a message is written.
double BlockedReadWake()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    std::atomic<bool> reading{false};
    std::chrono::steady_clock::time_point woke;
    std::thread reader([&] {
        unsigned char byte = 0;
        reading = true;
        if (::read(pair[1], &byte, 1) == 1)
            woke = std::chrono::steady_clock::now();
    });
    while (!reading)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let it block
    const unsigned char byte = 1;
    const auto sent = std::chrono::steady_clock::now();
    if (::write(pair[0], &byte, 1) != 1)
        woke = sent;
    reader.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return std::chrono::duration<double, std::micro>(woke - sent).count();
}

// A condition variable's wait ended by a notify, and the join of its thread.
double NotifyAndJoin()
{
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(c_waitSeconds), [&] { return stop; });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    waiter.join();
    return MicrosSince(start);
}

int Repeats() { return bench::Quick() ? 1 : 3; }

// The median of `repeats` values of `measure`, in microseconds.
double MedianOf(double (*measure)(), int repeats)
{
    std::vector<double> values;
    for (int i = 0; i < repeats; ++i)
        values.push_back(measure());
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of `spent` against the 10 ms budget; the note's `format` says
// what the same wait takes by the kernel's means (`baseline`), and the ratio.
bench::Measure AgainstBudget(std::vector<double> spent, double (*baseline)(), int repeats, const char* format)
{
    std::sort(spent.begin(), spent.end());
    bench::Measure m;
    m.project = spent[spent.size() / 2];
    m.limit = c_budgetMicros;
    const double base = MedianOf(baseline, repeats);
    m.note = Format(format, base, base > 0 ? m.project / base : 0);
    return m;
}

BENCH_ROW("SBT channel: connect, take its number, disconnect", 1.5, [] {
    Scratch scratch;
    bench::Measure m = bench::Interleaved([] { ChannelsTogether(1); }, RawChannel, 1, Repeats());
    m.note = "limit: raw connect, 64-byte round trip and the 900 ms pause before a disconnect";
    return m;
});

BENCH_ROW("64 SBT channels starting together", 2.0, [] {
    Scratch scratch;
    const uint32_t count = bench::Quick() ? 8 : 64;
    double together = -1;
    bench::Measure m =
        bench::Interleaved([&] { together = ChannelsTogether(count); }, [] { ChannelsTogether(1); }, 1, Repeats());
    m.note = "limit: one channel alone" + std::string(together < 0 ? "; a channel FAILED" : "");
    if (together < 0)
        m.project = m.limit * 1000;
    return m;
});

BENCH_ROW("stop noticed by the SBT side, wait seconds 1", 1.0, [] {
    Scratch scratch;
    const int repeats = bench::Quick() ? 3 : 9;
    std::vector<double> noticed;
    for (int i = 0; i < repeats; ++i) {
        Agent agent(1);
        Channel sbt(1);
        if (!sbt.WaitForNumber())
            return bench::Measure{c_budgetMicros * 1000, c_budgetMicros, "us", "the channel got no number"};
        agent.Join();
        // The wait thread is in its pause of a second when the stop comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        if (agent.Unit().SendStopOraThreadsMsg() != 0)
            return bench::Measure{c_budgetMicros * 1000, c_budgetMicros, "us", "the stop was not sent"};
        while (sbt.Unit().IsWaitThreadRunning())
            std::this_thread::sleep_for(c_pollStep);
        noticed.push_back(MicrosSince(start));
    }
    return AgainstBudget(noticed, BlockedReadWake, repeats,
                         "limit: 10 ms; a blocked read wakes in %.1f us, ours takes %.1fx that");
});

BENCH_ROW("coordinator destructor while its wait thread runs", 1.0, [] {
    Scratch scratch;
    const int repeats = bench::Quick() ? 3 : 9;
    std::vector<double> spent;
    for (int i = 0; i < repeats; ++i) {
        EvEvent event;
        std::unique_ptr<OraSbtJobUnit> unit(
            new OraSbtJobUnit(true, eRunStatusJobManager, &event, false, c_client, 1, nullptr, 0));
        unit->Init(c_jobId, c_server, c_infix, 0, c_waitSeconds, c_jobControlName, nullptr);
        unit->BeginWait();
        std::thread wait(OraSbtJobUnit::WaitThreadFunction, unit.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        unit.reset();
        spent.push_back(MicrosSince(start));
        wait.join();
    }
    return AgainstBudget(spent, NotifyAndJoin, repeats,
                         "limit: 10 ms; a notify and join takes %.1f us, ours takes %.1fx that");
});

BENCH_ROW("typed frame sent and received over a local socket", 1.5, [] {
    Scratch scratch;
    CKyNetwork listener, agentEnd, channelEnd;
    if (listener.Listen(c_frameService, CSessionPort(), 0).IsError())
        return bench::Measure{0, 0, "us", "listen failed"};
    std::thread attach([&] { channelEnd.Attach_RemoteService(c_host, c_frameService, nullptr, c_timeoutSec); });
    const bool accepted =
        !listener.Accept(&agentEnd, c_timeoutSec).IsError() && !agentEnd.ReplyAttach(c_timeoutSec).IsError();
    attach.join();
    if (!accepted)
        return bench::Measure{0, 0, "us", "attach failed"};

    OraStopThreadInfo out{c_jobId, c_threadBase};
    OraStopThreadInfo in{};
    kysDatabuf_v2 outBuffer, inBuffer;
    outBuffer.setExternalBuffer(&out, sizeof(out));
    inBuffer.setExternalBuffer(&in, sizeof(in));
    kysHostProtocolHeader header;
    uint64_t type = 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return bench::Measure{0, 0, "us", "socketpair failed"};
    unsigned char frame[c_frameBytes] = {};
    const int iterations = bench::Quick() ? 2000 : 20000;
    bench::Measure m = bench::Interleaved(
        [&] {
            agentEnd.SendXDRMessage(ORA_MSG_STOP_THREAD, outBuffer, 0, c_timeoutSec);
            channelEnd.ReceiveXDRMessage(type, inBuffer, header, 0, c_timeoutSec);
        },
        [&] {
            if (::write(pair[0], frame, sizeof(frame)) > 0 && ::read(pair[1], frame, sizeof(frame)) < 0) {
                // Counted all the same; the bytes are the same next time.
            }
        },
        iterations);
    ::close(pair[0]);
    ::close(pair[1]);
    if (in.ThreadId != c_threadBase)
        m.note = "the frame did not arrive; ";
    m.note += "limit: raw write and read of a frame's bytes over a socket pair";
    return m;
});

}  // namespace
