#include "host/UserEnvironment.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include "host/ProcessWideMutex.h"

namespace {

// Variables that the user's own values replace.
const char* const c_userVariables[] = {"HOME", "USER", "LOGNAME", "SHELL", "PATH"};
// Variables that would make the dynamic loader load or search what the
// runner's environment names into the user's program.
const char* const c_loaderPrefix = "LD_";
// What the Oracle tools read of the environment that the agent prepares for
// them: the home, instance and network settings, and the language, locale
// and time zone the tools' output is read back in.
const char* const c_keptNames[] = {"ORACLE_HOME", "ORACLE_BASE", "ORACLE_SID", "ORACLE_UNQNAME",
                                   "TNS_ADMIN",   "SQLPATH",     "LANG",       "TZ"};
const char* const c_keptPrefixes[] = {"NLS_", "LC_"};

ProcessWideMutex g_keptLock;
std::set<std::string>& KeptByName()
{
    static std::set<std::string> names;
    return names;
}

// The names are made while the library loads, before any thread can fork.
[[maybe_unused]] const bool g_keptMadeAtLoad = (KeptByName(), true);

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsUsers(const std::string& name)
{
    for (const char* own : c_userVariables)
        if (name == own)
            return true;
    return false;
}

// The name of a variable of the environment, "NAME=value".
std::string VariableName(const char* entry) { return std::string(entry, std::strchr(entry, '=')); }

}  // namespace

void UserEnvironment::Keep(const std::string& name)
{
    const std::lock_guard<ProcessWideMutex> lock(g_keptLock);
    KeptByName().insert(name);
}

void UserEnvironment::ForgetKept()
{
    const std::lock_guard<ProcessWideMutex> lock(g_keptLock);
    KeptByName().clear();
}

bool UserEnvironment::Kept(const std::string& name)
{
    if (name.empty() || IsUsers(name) || StartsWith(name, c_loaderPrefix))
        return false;
    for (const char* kept : c_keptNames)
        if (name == kept)
            return true;
    for (const char* prefix : c_keptPrefixes)
        if (StartsWith(name, prefix))
            return true;
    const std::lock_guard<ProcessWideMutex> lock(g_keptLock);
    return KeptByName().count(name) != 0;
}

std::vector<std::string> UserEnvironment::Of(const HostUser& user)
{
    std::vector<std::string> variables = {
        "HOME=" + user.home,
        "USER=" + user.name,
        "LOGNAME=" + user.name,
        "SHELL=" + (user.shell.empty() ? std::string(c_defaultShell) : user.shell),
        std::string("PATH=") + c_userPath,
    };
    std::set<std::string> taken;
    for (char** entry = environ; entry && *entry; ++entry) {
        // An entry without "=" is no variable to getenv.
        if (!std::strchr(*entry, '='))
            continue;
        const std::string name = VariableName(*entry);
        if (Kept(name) && taken.insert(name).second)
            variables.push_back(*entry);
    }
    return variables;
}
