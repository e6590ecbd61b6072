#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest-spi.h>

#include "tests/support/FaultSweep.h"
#include "tests/support/SimFixture.h"

// The sweep itself, on a toy flow of two reads and a note: what it accepts and
// what it reports, naming the call and occurrence.
namespace faultsweeptest {

using namespace std::chrono_literals;

namespace {

const sim::CallName& c_read = call::KYGlobalParam::getProperty;
const sim::CallName& c_note = call::KYBkpJobClient::setFilesToXfer;

enum class OnFault { Fail, FailSilently, Ignore, Crash, Hang, Leak };

// Reads twice and notes once; a failed first read fails the flow, what a
// failed second read does is the case's.
SweepOutcome Flow(OnFault onFault)
{
    std::string state;
    for (int i = 0; i < 2; ++i) {
        if (!sim::Hit(c_read, {std::to_string(i)})) {
            state += "read" + std::to_string(i) + " ";
            continue;
        }
        if (i == 0)
            return SweepOutcome::Failure("first read failed");
        switch (onFault) {
        case OnFault::Fail:
            return SweepOutcome::Failure("read failed");
        case OnFault::FailSilently:
            return SweepOutcome::SilentFailure("read failed, nobody told");
        case OnFault::Ignore:
            break;
        case OnFault::Crash:
            std::abort();
        case OnFault::Hang:
            pause();
            break;
        case OnFault::Leak:
            new int[4]();
            return SweepOutcome::Failure("read failed");
        }
    }
    sim::Hit(c_note);
    return SweepOutcome::Success(state);
}

size_t Sweep(OnFault onFault, bool tolerateNote = true, bool tolerateRead = false, bool knownRead = false,
             bool silentRead = false)
{
    FaultSweep sweep([] {}, [onFault] { return Flow(onFault); });
    // A hang is cut at its limit; the leak check of a run under the sanitizer needs a second or so.
    sweep.Limit(onFault == OnFault::Hang ? 5s : 30s);
    if (tolerateNote)
        sweep.Tolerate(c_note, "a note answers nothing");
    if (tolerateRead)
        sweep.TolerateLoss(c_read, "the read is optional");
    if (knownRead)
        sweep.Known(c_read, "mended elsewhere");
    if (silentRead)
        sweep.TolerateSilent(c_read, "nobody can be told", 2);
    return sweep.Run();
}

class FaultSweepTest : public SimFixture {};

TEST_F(FaultSweepTest, FailingEachReadAndToleratingTheNotePasses)
{
    EXPECT_EQ(Sweep(OnFault::Fail), 3u);  // two reads and the note, once each
}

TEST_F(FaultSweepTest, ASuccessThatHidesTheFaultIsReported)
{
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Fail, false), "setFilesToXfer failing at call 1: the flow succeeded as if");
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Ignore), "getProperty failing at call 2: the flow succeeded with data");
}

TEST_F(FaultSweepTest, ToleratedAndKnownSuccessesPass)
{
    EXPECT_EQ(Sweep(OnFault::Ignore, true, true), 3u);
    EXPECT_EQ(Sweep(OnFault::Ignore, true, false, true), 3u);
}

TEST_F(FaultSweepTest, AToleranceNoRunNeededIsReported)
{
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Fail, true, true), "tolerated, but no faulted run needed it");
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Fail, true, false, false, true),
                            "tolerated, but no faulted run needed it: KYGlobalParam::getProperty at call 2");
}

TEST_F(FaultSweepTest, ASilentFailureIsReportedUnlessTolerated)
{
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::FailSilently),
                            "getProperty failing at call 2: the flow failed without a pending reason or an event");
    EXPECT_EQ(Sweep(OnFault::FailSilently, true, false, false, true), 3u);
}

TEST_F(FaultSweepTest, CrashAndHangAreReportedPerCall)
{
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Crash), "getProperty failing at call 2: crashed with signal");
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Hang), "getProperty failing at call 2: hung");
}

TEST_F(FaultSweepTest, ALeakIsReportedUnderTheSanitizer)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Leak), "getProperty failing at call 2: leaked memory");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    EXPECT_NONFATAL_FAILURE(Sweep(OnFault::Leak), "getProperty failing at call 2: leaked memory");
#else
    GTEST_SKIP() << "leaks are found by the address sanitizer's build";
#endif
#else
    GTEST_SKIP() << "leaks are found by the address sanitizer's build";
#endif
}

TEST_F(FaultSweepTest, AFlowThatFailsUnfaultedIsReported)
{
    EXPECT_NONFATAL_FAILURE(
        {
            FaultSweep sweep([] {}, [] { return SweepOutcome::Failure("broken"); });
            sweep.Run();
        },
        "the unfaulted flow fails: broken");
}

}  // namespace

}  // namespace faultsweeptest
