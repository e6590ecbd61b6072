// The customised environment the registry configures, as the newer agent
// sets it (OraAgentBase20::SetCustomizedEnvironment; the older agent has
// none). The input's first line holds options ('g' the list is the general
// one, "CUSTOMIZED_ENV", else the instance's own, "<name>_CUSTOMIZED_ENV";
// 'b' a general list is there as well) and, after a '|', the instance's name
// ("ORCL" when none is given); the rest is the list's value. Whatever they
// hold:
// - the instance's own list is read only under the instance's whole name
//   (no NUL), and hides the general one;
// - every entry ("," between them) with a name and a value around its first
//   '=' (blanks and tabs around each aside) and no NUL is set, the last of a
//   name winning, and no other; each is in the process's environment as
//   given and kept for the Oracle user's programs (but the user's own
//   variables and the loader's), but one of the Oracle tools' own, which is
//   set only as its kind's rule admits it (a folder, a list, a name);
//   ORACLE_BASE among them is the context's ORACLE_BASE;
// - what was loaded stays for the process: a second call reads nothing new.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agent/CustomEnvironment.h"
#include "agentshared/OraToolEnvironment.h"
#include "common/OracleProp_t.h"
#include "host/UserEnvironment.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;

typedef std::map<std::string, std::string> Variables;

const size_t c_maxInput = 8 * 1024;
const char* const c_section = "OracleAgent";
const char* const c_generalName = "CUSTOMIZED_ENV";
const char* const c_instanceSuffix = "_CUSTOMIZED_ENV";
const char* const c_defaultInstance = "ORCL";
const char* const c_otherGeneral = "ORA_FUZZ_GENERAL=1";
const char* const c_laterName = "ORA_FUZZ_LATER";
const char* const c_laterGeneral = "ORA_FUZZ_LATER=1";
const char* const c_presetBase = "/preset/base";
const char* const c_oracleBase = "ORACLE_BASE";
const char* const c_userOwn[] = {"HOME", "USER", "LOGNAME", "SHELL", "PATH"};
const char* const c_loaderPrefix = "LD_";
const char* const c_blanks = " \t";
const char* const c_memoryFolder = "/dev/shm";

struct Input {
    bool general = false;
    bool both = false;
    std::string instance = c_defaultInstance;
    std::string list;
};

Input Read(const uint8_t* data, size_t size)
{
    Input input;
    std::string head;
    fuzz::SplitFirstLine(data, size, head, input.list);
    const size_t bar = head.find('|');
    for (const char c : head.substr(0, bar)) {
        input.general = input.general || c == 'g';
        input.both = input.both || c == 'b';
    }
    if (bar != std::string::npos)
        input.instance = head.substr(bar + 1);
    return input;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(c_blanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(c_blanks) - first + 1);
}

// The variables a list sets, by the rule above.
Variables Expected(const std::string& list)
{
    Variables variables;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string entry =
            Trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals != 0 && equals + 1 != entry.size() &&
            entry.find('\0') == std::string::npos)
            variables[Trimmed(entry.substr(0, equals))] = Trimmed(entry.substr(equals + 1));
        if (comma == std::string::npos)
            return variables;
        start = comma + 1;
    }
}

bool UsersOwnOrLoaders(const std::string& name)
{
    for (const char* own : c_userOwn)
        if (name == own)
            return true;
    return name.compare(0, std::string(c_loaderPrefix).size(), c_loaderPrefix) == 0;
}

// A context whose agent reads the Oracle agent's registry section.
class SectionContext : public fuzz::FuzzContext {
public:
    SectionContext() { m_regSectionName = c_section; }
};

// The process's variables of these names, to be put back: a list may name
// the stand-ins' own settings.
class SavedVariables {
public:
    explicit SavedVariables(const Variables& names)
    {
        for (const auto& variable : names) {
            const char* value = std::getenv(variable.first.c_str());
            m_saved.emplace_back(variable.first, value ? std::string(value) : std::string());
            m_set.push_back(value != nullptr);
        }
    }
    ~SavedVariables()
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            if (m_set[i])
                ::setenv(m_saved[i].first.c_str(), m_saved[i].second.c_str(), 1);
            else
                ::unsetenv(m_saved[i].first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
    std::vector<bool> m_set;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        // Each registry write replaces the section and syncs it twice: on a
        // memory folder the target runs thirty times as many inputs.
        struct stat memory;
        if (!std::getenv("TMPDIR") && ::stat(c_memoryFolder, &memory) == 0 && S_ISDIR(memory.st_mode))
            ::setenv("TMPDIR", c_memoryFolder, 1);
        return fuzz::PrepareAgentClient();
    });
    if (size > c_maxInput)
        return 0;
    const Input input = Read(data, size);
    const std::string instanceName = input.instance + c_instanceSuffix;
    RegistryStore::Delete(c_section, c_generalName);
    RegistryStore::Delete(c_section, instanceName);
    if (input.general) {
        Check(RegistryStore::Write(c_section, c_generalName, input.list));
    } else {
        Check(RegistryStore::Write(c_section, instanceName, input.list));
        if (input.both)
            Check(RegistryStore::Write(c_section, c_generalName, c_otherGeneral));
    }
    const bool ownList = !input.general && !input.instance.empty() && input.instance.find('\0') == std::string::npos;
    const Variables expected = ownList || input.general ? Expected(input.list)
                               : input.both             ? Expected(c_otherGeneral)
                                                        : Variables();

    fuzz::ResetSimulation();
    CustomEnvironment::Reset();
    fuzz::Agent agent;
    auto* context = new SectionContext();
    context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->GetOracleProp()->m_dbName = input.instance;
    context->SetOraBaseEnv(c_presetBase);
    agent.m_context.reset(context);
    const auto& kept = CustomEnvironment::ProcessVariables();
    std::string setBase = c_presetBase;
    {
        const SavedVariables saved(expected);
        agent.SetCustomizedEnvironment();
        Check(kept && *kept == expected);
        for (const auto& variable : expected) {
            const char* value = std::getenv(variable.first.c_str());
            // One of the Oracle tools' own variables is set only as its kind's
            // rule admits it: a folder as one absolute folder, a name as a
            // plain name; a list keeps what its rule keeps.
            std::string admitted = variable.second;
            const char* why = nullptr;
            if (!OraToolEnvironment::Admit(variable.first, admitted, why)) {
                Check(why != nullptr && (!value || value != variable.second));
                continue;
            }
            OraToolEnvironment::Kind kind;
            if (OraToolEnvironment::KindOf(variable.first, kind)) {
                Check(kind != OraToolEnvironment::eFolder || fuzz::IsOneFolder(admitted));
                Check(kind != OraToolEnvironment::eName || fuzz::IsPlainName(admitted));
            } else {
                Check(admitted == variable.second);
            }
            Check(value && value == admitted);
            Check(UserEnvironment::Kept(variable.first) || UsersOwnOrLoaders(variable.first));
            if (variable.first == c_oracleBase)
                setBase = admitted;
        }
    }
    Check(context->GetOraBaseEnv() == setBase);
    // A value reaches the log only shown.
    for (const sim::LogLine& line : sim::Simulation::Get().Logs())
        Check(line.text.find('\0') == std::string::npos && line.text.find('\n') == std::string::npos);

    // Loaded once for the process: a changed configuration is not read again.
    Check(RegistryStore::Write(c_section, c_generalName, c_laterGeneral));
    RegistryStore::Delete(c_section, instanceName);
    const Variables* loaded = kept.get();
    {
        const SavedVariables saved(expected);
        ::unsetenv(c_laterName);
        agent.SetCustomizedEnvironment();
        Check(kept.get() == loaded && *kept == expected);
        Check(expected.count(c_laterName) != 0 || !std::getenv(c_laterName));
    }
    CustomEnvironment::Reset();
    return 0;
}
