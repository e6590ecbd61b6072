#pragma once

#include <cstdlib>
#include <utility>
#include <vector>

// The environment variables a command id is read from, set for one test or
// case and all removed afterwards, in either agent's command-id tests.
class CommandIdEnvironment {
public:
    typedef std::vector<std::pair<const char*, const char*>> Vars;

    explicit CommandIdEnvironment(const Vars& values = Vars())
    {
        Clear();
        for (const auto& value : values)
            setenv(value.first, value.second, 1);
    }
    ~CommandIdEnvironment() { Clear(); }
    CommandIdEnvironment(const CommandIdEnvironment&) = delete;
    CommandIdEnvironment& operator=(const CommandIdEnvironment&) = delete;

private:
    static void Clear()
    {
        static const char* const names[] = {"KY_COMMAND_ID", "KyOraSID",   "KYOraRacDBName", "-mhn",   "-hn",
                                            "ORACLE_HOME",   "ORACLE_SID", "TNS_ADMIN",      "LOGNAME"};
        for (const char* name : names)
            unsetenv(name);
    }
};
