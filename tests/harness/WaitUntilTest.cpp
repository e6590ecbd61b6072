#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/WaitUntil.h"

// The one wait with a deadline: what it waits for comes, or the test fails
// saying what it waited for instead of hanging.
namespace {

const std::chrono::milliseconds c_shortLimit{50};

TEST(WaitUntilTest, ReturnsOnceTheOtherThreadGetsThere)
{
    std::atomic<bool> there{false};
    std::thread other([&there] { there = true; });
    EXPECT_TRUE(WaitUntil([&there] { return there.load(); }, c_testWaitLimit, "the other thread"));
    other.join();
}

TEST(WaitUntilTest, ARunOutWaitFailsNamingWhatItWaitedFor)
{
    bool returned = true;
    EXPECT_NONFATAL_FAILURE(returned = WaitUntil([] { return false; }, c_shortLimit, "the thing that never comes"),
                            "waited 50 ms for the thing that never comes");
    EXPECT_FALSE(returned);
    // The bare poll only answers.
    EXPECT_FALSE(PollUntil([] { return false; }, c_shortLimit));
}

}  // namespace
