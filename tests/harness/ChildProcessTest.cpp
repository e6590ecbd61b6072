/*
 * Checks the child-process helpers. RunInChild and RunInChildren run a body in a child process and
 * return its exit code or signal, plus everything it said through ChildChannel. ChildProcess lets
 * the parent wait for a text, signal the child and wait for it, and it reaps the child in its
 * destructor when nobody did.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

namespace childprocesstest {

using namespace std::chrono_literals;

namespace {

TEST(ChildProcessTest, ExitCodeAndOutputComeBack)
{
    const ChildResult result = RunInChild([](ChildChannel& out) {
        out.Say("hello ");
        out.Say("world");
        return 7;
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "hello world");
    // A nonzero exit code is reported as it is, and does not count as success.
    EXPECT_FALSE(result.Succeeded());
}

TEST(ChildProcessTest, AChildThatOutlivesItsLimitIsKilledAndReaped)
{
    const auto start = std::chrono::steady_clock::now();
    const ChildResult result = RunInChild(
        [](ChildChannel& out) {
            out.Say("started");
            // pause() blocks until a signal arrives, so only the 2 s limit ends this child.
            pause();
            return 0;
        },
        // Long enough for the child to start on a loaded sanitizer run.
        2s);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.output, "started");
    // The kill must come well inside 30 s, far short of a child left waiting forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(ChildProcessTest, ParentWaitsForWhatTheChildSaysThenKillsIt)
{
    ChildProcess child([](ChildChannel& out) {
        out.Say("ready\n");
        pause();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    // WaitFor returns once "ready" appears in the output, while the child is still running.
    EXPECT_TRUE(child.WaitFor("ready", 5s));
    child.Kill(SIGTERM);
    const ChildResult result = child.Wait();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
}

TEST(ChildProcessTest, WaitForFailsWhenTheChildEndsWithoutSayingIt)
{
    ChildProcess child([](ChildChannel& out) {
        out.Say("something else");
        return 0;
    });
    // The child ends having said something else, so WaitFor answers false.
    EXPECT_FALSE(child.WaitFor("ready", 5s));
    EXPECT_TRUE(child.Wait().Succeeded());
}

TEST(ChildProcessTest, AChildLeftUnwaitedIsReapedByTheDestructor)
{
    pid_t pid = -1;
    {
        ChildProcess child([](ChildChannel&) {
            pause();
            return 0;
        });
        pid = child.Pid();
        ASSERT_GT(pid, 0);
    }
    // Reaped: there is no child of that pid left to wait for.
    errno = 0;
    // ECHILD shows the destructor has already collected the child's status.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessTest, ManyChildrenRunAtOnce)
{
    std::vector<ChildProcess::Body> bodies;
    for (int i = 0; i < 8; ++i)
        bodies.push_back([i](ChildChannel& out) {
            out.Say(std::to_string(i));
            return i;
        });
    const auto results = RunInChildren(bodies);
    ASSERT_EQ(results.size(), 8u);
    // Results come back in the order of the bodies, each with its own code and output.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(results[i].exitCode, i);
        EXPECT_EQ(results[i].output, std::to_string(i));
    }
}

}  // namespace

}  // namespace childprocesstest
