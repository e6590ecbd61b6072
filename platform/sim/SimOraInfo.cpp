#include "sim/SimOraInfo.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

// Rows of a scenario answer: "\n" stands for a line break.
std::string Rows(const std::string& text)
{
    std::string rows;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            rows += '\n';
            ++i;
        } else {
            rows += text[i];
        }
    }
    return rows;
}

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimOraInfo::Get(), true);

}  // namespace

SimOraInfo& SimOraInfo::Get()
{
    static SimOraInfo* instance = new SimOraInfo();  // never destroyed: its hooks stay registered
    return *instance;
}

SimOraInfo::SimOraInfo()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"orasql", [this](const Section& v) {
                                                                long long code = 0;
                                                                ParseNumber(Text(v, "oraError"), code);
                                                                if (code != 0)
                                                                    AnswerError(Text(v, "sql"), code,
                                                                                Text(v, "errorText"));
                                                                else
                                                                    Answer(Text(v, "sql"), Rows(Text(v, "answer")));
                                                            }}});
}

SimOraInfo& SimOraInfo::Answer(const std::string& prefix, const std::string& rows)
{
    Entry entry;
    entry.prefix = prefix;
    entry.answer = rows;
    m_entries.push_back(entry);
    return *this;
}

SimOraInfo& SimOraInfo::AnswerError(const std::string& prefix, int64_t oraError, const std::string& errorText)
{
    Entry entry;
    entry.prefix = prefix;
    entry.oraError = oraError;
    entry.errorText = errorText;
    m_entries.push_back(entry);
    return *this;
}

bool SimOraInfo::Find(const std::string& statement, Entry& entry) const
{
    const Entry* best = nullptr;
    for (const Entry& candidate : m_entries)
        if (statement.compare(0, candidate.prefix.size(), candidate.prefix) == 0 &&
            (!best || candidate.prefix.size() >= best->prefix.size()))
            best = &candidate;
    if (!best)
        return false;
    entry = *best;
    return true;
}

void SimOraInfo::Reset() { m_entries.clear(); }

}  // namespace sim
