#include "sim/SimScheduler.h"

#include <climits>

#include "sim/Simulation.h"

namespace sim {

namespace {

long long Number(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    long long value = 0;  // a value that is not a number loads as 0
    if (it != section.end())
        ParseNumber(it->second, value);
    return value;
}

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimScheduler::Get(), true);

}  // namespace

SimScheduler& SimScheduler::Get()
{
    static SimScheduler* instance = new SimScheduler();  // never destroyed: its hooks stay registered
    return *instance;
}

SimScheduler::SimScheduler()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"odcontent", [this](const Section& v) { AddContentLine(Number(v, "job"), Text(v, "line")); }},
         {"scheduleroption", [this](const Section& v) {
              long long option = 0;
              ParseNumber(Text(v, "option"), option, INT_MIN, INT_MAX);
              SetTaskOption(Number(v, "job"), static_cast<int>(option), Text(v, "value"));
          }}});
}

SimScheduler& SimScheduler::AddContentLine(int64_t jobId, const std::string& line)
{
    m_content[jobId].push_back(line);
    return *this;
}

SimScheduler& SimScheduler::SetTaskOption(int64_t jobId, int option, const std::string& value)
{
    m_options[std::make_pair(jobId, option)] = value;
    return *this;
}

std::vector<std::string> SimScheduler::ContentLines(int64_t jobId) const
{
    auto it = m_content.find(jobId);
    return it == m_content.end() ? std::vector<std::string>() : it->second;
}

bool SimScheduler::TaskOption(int64_t jobId, int option, std::string& value) const
{
    auto it = m_options.find(std::make_pair(jobId, option));
    if (it == m_options.end())
        return false;
    value = it->second;
    return true;
}

void SimScheduler::Reset()
{
    m_content.clear();
    m_options.clear();
}

}  // namespace sim
