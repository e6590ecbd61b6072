#include "support/SimFixture.h"

#include <cstdlib>
#include <filesystem>

#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

void SimFixture::SetUp()
{
    KyVirtualClock::Disable();
    sim::Simulation::Get().Reset();
    sim::Simulation::Get().SetLogLimit(sim::Simulation::c_defaultLogLimit);
    char pattern[] = "/tmp/oratest.XXXXXX";
    const char* dir = mkdtemp(pattern);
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
    std::error_code ignored;
    if (!m_tempDir.empty())
        std::filesystem::remove_all(m_tempDir, ignored);
}

std::vector<std::string> SimFixture::CallNames(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const auto& call : sim::Simulation::Get().Calls())
        if (call.name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(call.name);
    return names;
}
