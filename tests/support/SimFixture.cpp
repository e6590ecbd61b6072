/*
 * Gives each test a freshly reset simulation, reset library state, its own temporary directory
 * and, at the end, the environment the program started with. It also tracks a read position in the
 * simulation's call record. SetUp and TearDown both call ResetProcessState, and TearDown also
 * restores the environment snapshot. NextCallsAre and SkipCalls move m_lookFrom on, and a counter
 * of simulation resets makes an outdated position start over from the beginning.
 */
#include "tests/support/SimFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "agent/CustomEnvironment.h"
#include "agent/OraAgentBase20.h"
#include "agentshared/SapPhaseReport.h"
#include "common/TAVError.h"
#include "job/SapJobProgress.h"
#include "tests/support/StandinClockEnv.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

extern char** environ;

namespace {

// Resets of the simulation so far: a look taken before the last reset names a
// position in a record that is gone.
unsigned long& SimulationResets()
{
    static unsigned long resets = 0;
    // The lambda runs once, on the first call, so the reset hook is registered only once.
    static const bool registered = [] {
        sim::Simulation::Get().RegisterReset([] { ++resets; });
        return true;
    }();
    (void)registered;
    return resets;
}

typedef std::vector<std::pair<std::string, std::string>> Environment;

Environment CurrentEnvironment()
{
    Environment variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // Entries without '=' or with an empty name are skipped.
        if (equals != std::string::npos && equals > 0)
            variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// The environment as the process had it before any test (or its fixture's
// members) changed it.
const Environment g_firstEnvironment = CurrentEnvironment();

}  // namespace

void SimFixture::ResetProcessState()
{
    CustomEnvironment::Reset();
    SapJobProgress::ResetInstance();
    SapPhaseReport::ResultsDir::ForgetAll();
    TAVError::SetJobObject(nullptr);
    TAVError::SetEvent(nullptr);
    sap_backup_filename[0] = '\0';
    KyVirtualClock::Disable();
}

void SimFixture::RestoreEnvironment()
{
    // Clearing first also drops variables a test added, not just those it changed.
    clearenv();
    for (const auto& variable : g_firstEnvironment)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    // Re-reads TZ for the time functions, since the restored environment may change it.
    tzset();
}

void SimFixture::SetUp()
{
    HostEnv::Use(&StandinClockEnv::Get());
    ResetProcessState();
    sim::Simulation::Get().Reset();
    sim::Simulation::Get().SetLogLimit(sim::Simulation::c_defaultLogLimit);
    m_lookFrom = 0;
    // Taken after the reset above, so LookFrom uses m_lookFrom until the simulation is reset
    // again.
    m_lookResets = SimulationResets();
    // mkdtemp fills in the Xs in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/oratest.XXXXXX";
    const char* dir = mkdtemp(pattern);
    // On failure ASSERT ends SetUp early, leaving m_tempDir empty, which TearDown checks before
    // removing anything.
    ASSERT_NE(dir, nullptr);
    m_tempDir = dir;
}

void SimFixture::ExpectArmedFaultsFired()
{
    for (const auto& fault : sim::Simulation::Get().UnfiredFaults())
        ADD_FAILURE() << "armed fault never fired: " << fault;
}

void SimFixture::TearDown()
{
    ExpectArmedFaultsFired();
    KyVirtualClock::Disable();
    sim::Simulation::Get().SetEcho(nullptr);
    // The error_code overload reports a failed removal there instead of throwing; it is then
    // ignored.
    std::error_code ignored;
    if (!m_tempDir.empty())
        std::filesystem::remove_all(m_tempDir, ignored);
    ResetProcessState();
    RestoreEnvironment();
    HostEnv::Use(nullptr);
}

std::string SimFixture::UseFolder(const char* variable, const std::string& name)
{
    const std::string path = m_tempDir + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    setenv(variable, path.c_str(), 1);
    return path;
}

std::vector<std::string> SimFixture::Requests(const sim::CallName& name) const
{
    std::vector<std::string> out;
    for (const sim::CallRecord& record : sim::Simulation::Get().CallsTo(name))
        out.push_back(record.args.empty() ? std::string() : record.args[0]);
    return out;
}

std::vector<std::string> SimFixture::CallNames(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const auto& call : sim::Simulation::Get().Calls())
        if (call.name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(call.name);
    return names;
}

// After a reset since the last look, the saved position refers to a cleared record, so the look
// starts again at 0.
size_t SimFixture::LookFrom() const { return m_lookResets == SimulationResets() ? m_lookFrom : 0; }

::testing::AssertionResult SimFixture::NextCallsAre(const sim::CallFilter& filter,
                                                    const std::vector<sim::ExpectedCall>& expected)
{
    const ::testing::AssertionResult result = sim::CallSequenceIs(LookFrom(), filter, expected);
    // Moves on whether the check passed or not, so the next look never rereads these calls.
    SkipCalls();
    return result;
}

void SimFixture::SkipCalls()
{
    m_lookFrom = sim::CallPosition();
    m_lookResets = SimulationResets();
}
