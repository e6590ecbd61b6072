#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "agent/ChannelCounter.h"
#include "bench/Bench.h"
#include "event/EvEvent.h"
#include "sim/Simulation.h"

namespace {

const int c_processes = 64;
const long long c_jobId = 4242;
const char* const c_tag = "bench";

// A private temporary and lock directory for the counter file and its semaphore.
void PrivateDirs()
{
    static std::string dir;
    if (!dir.empty())
        return;
    char pattern[] = "/tmp/orabench.XXXXXX";
    if (!mkdtemp(pattern))
        return;
    dir = pattern;
    setenv("ORA_TEMP_DIR", (dir + "/").c_str(), 1);
    setenv("ORA_LOCK_DIR", (dir + "/locks").c_str(), 1);
}

void Take()
{
    EvEvent event;
    ChannelCounter(c_jobId, event, c_tag).Next();
}

// The time from the go signal until all processes, forked and waiting
// beforehand, have taken their number (or, without `take`, only answered),
// in microseconds.
double ContendedRound(bool take)
{
    int go[2];
    int done[2];
    if (pipe(go) != 0 || pipe(done) != 0)
        return 0;
    std::vector<pid_t> children;
    for (int i = 0; i < c_processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            char byte = 0;
            if (read(go[0], &byte, 1) == 1 && take)
                Take();
            _exit(write(done[1], &byte, 1) == 1 ? 0 : 1);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string bytes(children.size(), 'g');
    if (write(go[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return 0;
    char sink[c_processes];
    size_t finished = 0;
    while (finished < children.size()) {
        const ssize_t n = read(done[0], sink, sizeof sink);
        if (n <= 0)
            break;
        finished += static_cast<size_t>(n);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
    for (int fd : {go[0], go[1], done[0], done[1]})
        close(fd);
    return std::chrono::duration<double, std::micro>(spent).count();
}

BENCH_ROW("channel number, 64 processes at once vs 64 uncontended takes", 2.0, [] {
    PrivateDirs();
    sim::Simulation::Get().SetLogLimit(0);
    const int rounds = bench::Quick() ? 3 : 9;
    // Waking 64 processes costs the same with or without the takes; what the
    // row holds against the limit is what the takes add to a round.
    std::vector<double> withTakes;
    std::vector<double> without;
    for (int r = 0; r < rounds; ++r) {
        withTakes.push_back(ContendedRound(true));
        without.push_back(ContendedRound(false));
    }
    std::sort(withTakes.begin(), withTakes.end());
    std::sort(without.begin(), without.end());
    const double added = withTakes[withTakes.size() / 2] - without[without.size() / 2];
    const double contended = added > 0 ? added : 0;
    const double uncontended = bench::MedianMicros(
        [] {
            for (int i = 0; i < c_processes; ++i)
                Take();
        },
        rounds);
    return bench::Measure{contended, uncontended, "us", "a round's time beyond waking its 64 processes"};
});

}  // namespace
