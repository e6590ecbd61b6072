#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "host/ProcessWideMutex.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace {

const int c_forksBesideTheHolder = 20;
// Ample for a child that only looks at the lock; one that waits for a lock
// its parent's thread held runs into it.
const std::chrono::milliseconds c_heldLockChildLimit{5000};
// How long the holder keeps the lock, and how long it leaves it free, in
// turns of a loop: it holds it most of the time.
const int c_heldTurns = 2000;
const int c_freeTurns = 100;

// Made while the test binary loads, as a lock of the library is.
ProcessWideMutex g_lockForkedBeside;
// Guarded by it: the holder writes both halves in one hold, so a child that
// sees them differ was forked in the middle of a hold.
long g_firstHalf = 0;
long g_secondHalf = 0;

void Turn(int turns)
{
    for (volatile int i = 0; i < turns; i = i + 1) {
    }
}

// A child forked while another thread holds the lock most of the time finds
// it free and what it guards whole, and the parent's thread goes on taking
// it after each fork: the fork waits for the holder, and both copies give it
// back.
TEST(ProcessWideMutexTest, AForkWaitsForTheHolderAndBothCopiesFindItFree)
{
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread holder([&] {
        while (!stop) {
            {
                const std::lock_guard<ProcessWideMutex> lock(g_lockForkedBeside);
                g_firstHalf = rounds + 1;
                Turn(c_heldTurns);
                g_secondHalf = rounds + 1;
            }
            ++rounds;
            Turn(c_freeTurns);
        }
    });
    int freeAndWhole = 0;
    WaitUntil([&] { return rounds > 0; }, c_testWaitLimit, "the holder to take the lock");
    for (int i = 0; i < c_forksBesideTheHolder; ++i) {
        const ChildResult child = RunInChild(
            [](ChildChannel&) {
                if (!g_lockForkedBeside.try_lock())
                    return 1;
                const bool whole = g_firstHalf == g_secondHalf;
                g_lockForkedBeside.unlock();
                return whole ? 0 : 2;
            },
            c_heldLockChildLimit);
        freeAndWhole += child.Succeeded() ? 1 : 0;
        const long after = rounds;
        if (!WaitUntil([&] { return rounds > after; }, c_testWaitLimit, "the holder to take the lock again"))
            break;
    }
    stop = true;
    holder.join();
    EXPECT_EQ(freeAndWhole, c_forksBesideTheHolder);
}

}  // namespace
