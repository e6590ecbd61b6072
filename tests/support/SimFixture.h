#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/Simulation.h"
#include "tests/support/CallSequence.h"

// Tests name calls as call::Owner::member.
namespace call = sim::call;

// Every test starts from a fresh simulation, a real clock that the core's own
// waits follow too (StandinClockEnv), the process state of ResetProcessState
// and RestoreEnvironment and its own temporary directory, which is removed
// afterwards. A fault armed with Sim().Fail that never fired
// fails the test at teardown: a test whose fault does not fire tests nothing.
class SimFixture : public ::testing::Test {
public:
    // Adds a failure for each armed fault that has not fired.
    static void ExpectArmedFaultsFired();
    // Forgets what the library keeps for a whole process: the customised
    // Oracle variables, the SAP progress tracker and results directory, the
    // error value's class-wide job client and event object, the SAP backup
    // piece name. Every test begins and ends with it.
    static void ResetProcessState();
    // Puts the environment back as the process had it before its first test.
    // Every test ends with it (its fixture's members may set variables before
    // it begins), so no test depends on those that ran before it.
    static void RestoreEnvironment();

protected:
    void SetUp() override;
    void TearDown() override;

    sim::Simulation& Sim() { return sim::Simulation::Get(); }
    const std::string& TempDir() const { return m_tempDir; }
    // A fresh owner-only folder `name` in the test's folder that the setting
    // `variable` names for the test (RestoreEnvironment takes it back); its path.
    std::string UseFolder(const char* variable, const std::string& name);
    // Names of the recorded calls, in order, optionally only those starting with `prefix`.
    std::vector<std::string> CallNames(const std::string& prefix = "") const;
    // The first argument of each recorded call to `name`, in order: the
    // request texts the call was handed.
    std::vector<std::string> Requests(const sim::CallName& name) const;

    // Asserts, as EXPECT_TRUE(NextCallsAre(...)), that the calls recorded since
    // the last look (or since the simulation was last reset) which the filter
    // keeps are exactly `expected`, in order. Each look moves on to the end of
    // the record, so successive looks read successive stretches of a flow.
    ::testing::AssertionResult NextCallsAre(const sim::CallFilter& filter,
                                            const std::vector<sim::ExpectedCall>& expected);
    ::testing::AssertionResult NextCallsAre(const std::vector<sim::ExpectedCall>& expected)
    {
        return NextCallsAre(sim::CallFilter(), expected);
    }
    // Moves the look on without checking: what was recorded so far was set-up.
    void SkipCalls();

private:
    // Where the next look starts; a reset of the simulation since the last
    // look starts it from the beginning again.
    size_t LookFrom() const;

    std::string m_tempDir;
    size_t m_lookFrom = 0;
    unsigned long m_lookResets = 0;
};
