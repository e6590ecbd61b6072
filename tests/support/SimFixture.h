#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/Simulation.h"

// Tests name calls as call::Owner::member.
namespace call = sim::call;

// Every test starts from a fresh simulation, a real clock and its own
// temporary directory, which is removed afterwards. A fault armed with
// Sim().Fail that never fired fails the test at teardown: a test whose fault
// does not fire tests nothing.
class SimFixture : public ::testing::Test {
public:
    // Adds a failure for each armed fault that has not fired.
    static void ExpectArmedFaultsFired();

protected:
    void SetUp() override;
    void TearDown() override;

    sim::Simulation& Sim() { return sim::Simulation::Get(); }
    const std::string& TempDir() const { return m_tempDir; }
    // Names of the recorded calls, in order, optionally only those starting with `prefix`.
    std::vector<std::string> CallNames(const std::string& prefix = "") const;

private:
    std::string m_tempDir;
};
