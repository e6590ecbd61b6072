#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/UserEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

const char* const c_keptInTurn = "ORA_KEPT_IN_TURN";
const int c_forksWhileKept = 20;
// Ample for a look at the kept names; a child that waits for a lock its
// parent's thread held runs into it.
const std::chrono::milliseconds c_keptChildLimit{5000};

class UserEnvironmentTest : public SimFixture {};

// A child forked while another thread keeps and forgets names looks at the
// kept names at once: the lock on them is never the child's to wait for.
TEST_F(UserEnvironmentTest, AChildForkedWhileNamesAreKeptLooksAtThem)
{
    if (c_forkBesideAllocatingThreadsCanHang)
        GTEST_SKIP() << c_forkBesideAllocatingThreadsSkip;
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread keeper([&] {
        while (!stop) {
            UserEnvironment::Keep(c_keptInTurn);
            UserEnvironment::ForgetKept();
            ++rounds;
        }
    });
    int answered = 0;
    WaitUntil([&] { return rounds > 0; }, c_testWaitLimit, "the names to be kept in turn");
    for (int i = 0; i < c_forksWhileKept; ++i) {
        const ChildResult child = RunInChild(
            [](ChildChannel&) {
                UserEnvironment::Kept(c_keptInTurn);
                return 0;
            },
            c_keptChildLimit);
        answered += child.Succeeded() ? 1 : 0;
    }
    stop = true;
    keeper.join();
    UserEnvironment::ForgetKept();
    EXPECT_EQ(answered, c_forksWhileKept);
}

}  // namespace
