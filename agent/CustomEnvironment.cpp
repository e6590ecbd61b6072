#include "agent/CustomEnvironment.h"

#include "common/LogWriter.h"
#include "common/ShownFormat.h"
#include "host/SystemName.h"
#include "host/UserEnvironment.h"

namespace {

const char* const c_blanks = " \t";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(c_blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(c_blanks) - first + 1);
}

}  // namespace

void CustomEnvironment::Parse(const std::vector<std::string>& entries, std::map<std::string, std::string>& variables,
                              const char* tag)
{
    for (const std::string& raw : entries) {
        const std::string entry = Trimmed(raw);
        const size_t equals = entry.find('=');
        // A name or value cut at a NUL would set another variable, or another value.
        if (equals == std::string::npos || equals == 0 || equals + 1 == entry.size() || !SystemName::IsWhole(entry)) {
            ORA_LOG(-1, tag, "Ignoring string [%s]", entry);
            continue;
        }
        const std::string name = Trimmed(entry.substr(0, equals));
        const std::string value = Trimmed(entry.substr(equals + 1));
        ORA_LOG(3, tag, "Env [%s]  set to value [%s]", name, value);
        variables[name] = value;
    }
}

std::unique_ptr<std::map<std::string, std::string>>& CustomEnvironment::ProcessVariables()
{
    static std::unique_ptr<std::map<std::string, std::string>> variables;
    return variables;
}

namespace {

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_variablesMadeAtLoad = (CustomEnvironment::ProcessVariables(), true);

}  // namespace

void CustomEnvironment::Reset()
{
    ProcessVariables().reset();
    UserEnvironment::ForgetKept();
}
