/*
 * Polls a condition against a steady-clock deadline, yielding between looks; WaitUntil adds a
 * non-fatal gtest failure naming the wait when time runs out.
 */
#include "tests/support/WaitUntil.h"

#include <thread>

#include <gtest/gtest.h>

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is looked at before the clock, so one that already holds answers true even
    // with a zero limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, const std::string& what)
{
    if (PollUntil(done, limit))
        return true;
    ADD_FAILURE() << "waited " << limit.count() << " ms for " << what << ", in vain";
    return false;
}
