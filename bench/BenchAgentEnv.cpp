#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "agentshared/ChannelCounter.h"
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

// 64 processes, forked and waiting beforehand, each take their number (or,
// without `take`, only answer). At once, every process is released by one go
// signal; in turn, each is released only when the one before it is done, so
// no take ever waits for another. Returns the round's time in microseconds.
double Round(bool take, bool atOnce)
{
    int done[2];
    if (pipe(done) != 0)
        return 0;
    std::vector<pid_t> children;
    std::vector<int> goWrite;
    for (int i = 0; i < c_processes; ++i) {
        int go[2];
        if (pipe(go) != 0)
            break;
        const pid_t pid = fork();
        if (pid == 0) {
            char byte = 0;
            if (read(go[0], &byte, 1) == 1 && take)
                Take();
            _exit(write(done[1], &byte, 1) == 1 ? 0 : 1);
        }
        close(go[0]);
        if (pid > 0) {
            children.push_back(pid);
            goWrite.push_back(go[1]);
        } else {
            close(go[1]);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    char sink[c_processes];
    size_t finished = 0;
    const char g = 'g';
    if (atOnce) {
        for (const int fd : goWrite)
            if (write(fd, &g, 1) != 1)
                break;
        while (finished < children.size()) {
            const ssize_t n = read(done[0], sink, sizeof sink);
            if (n <= 0)
                break;
            finished += static_cast<size_t>(n);
        }
    } else {
        for (const int fd : goWrite) {
            if (write(fd, &g, 1) != 1 || read(done[0], sink, 1) != 1)
                break;
            ++finished;
        }
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
    for (const int fd : goWrite)
        close(fd);
    close(done[0]);
    close(done[1]);
    return std::chrono::duration<double, std::micro>(spent).count();
}

// What the takes add to a round: the median round with takes less the median
// round of processes that only answer.
double TakesAdded(bool atOnce, int rounds)
{
    std::vector<double> withTakes;
    std::vector<double> without;
    for (int r = 0; r < rounds; ++r) {
        withTakes.push_back(Round(true, atOnce));
        without.push_back(Round(false, atOnce));
    }
    std::sort(withTakes.begin(), withTakes.end());
    std::sort(without.begin(), without.end());
    const double added = withTakes[withTakes.size() / 2] - without[without.size() / 2];
    return added > 0 ? added : 0;
}

BENCH_ROW("channel number, 64 processes at once vs 64 uncontended takes", 2.0, [] {
    PrivateDirs();
    sim::Simulation::Get().SetLogLimit(0);
    const int rounds = bench::Quick() ? 3 : 9;
    // Both sides are 64 first takes in freshly forked processes, so what a
    // fresh process pays once (its first open of the counter and the lock)
    // counts on both; only the contention differs.
    const double inTurn = TakesAdded(false, rounds);
    const double atOnce = TakesAdded(true, rounds);
    return bench::Measure{
        atOnce, inTurn, "us",
        "takes' time in a round beyond waking its 64 processes; limit: the same processes taking in turn"};
});

}  // namespace
