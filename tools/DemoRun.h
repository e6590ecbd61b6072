#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/SystemWords.h"
#include "jobmgr/KYBkpJobClient.h"
#include "sim/Section.h"
#include "sim/SimScenarioJobs.h"

// How the demo agent runs a scenario's job, shared with the tests that run
// whole jobs the same way: what the executable hands the agent, the folders
// the stand-ins write to, and the agent's command line.
namespace demorun {

// The debug value the executable names, its log name and event value, and
// the platform type its job object is made with.
const char* const c_debugValue = "sOraAgentDebug";
const char* const c_logName = "OraDemoAgent";
const int c_eventValue = 1;
const KYS_PLATFORMTYPE c_platformType = 0;
// What the older executable names as its last archive file, for its
// post-backup information.
const char c_legacyLastArchFile[] = "o1_mf_nnndf_demo_1001_6.bkp";
const long long c_mb = 1LL << 20;

// The stand-ins' folder settings and each folder's name under the root.
const std::pair<const char*, const char*> c_folders[] = {
    {"ORA_HOME_DIR", "/home"}, {"ORA_TEMP_DIR", "/temp"},  {"ORA_REGISTRY_ROOT", "/registry"},
    {"ORA_RUN_DIR", "/run"},   {"ORA_LOCK_DIR", "/locks"}, {"ORA_SYSTEM_TEMP_DIR", "/systmp"},
};

// Makes the folders under `root`, owner-only, and points the stand-ins at
// them. `empty` removes what they held first (a run of its own); else they
// keep it, like a client's installation from one job to the next. False when
// a folder could not be made.
inline bool MakeFolders(const std::string& root, bool empty)
{
    std::error_code failed;
    std::filesystem::create_directories(root, failed);
    if (failed)
        return false;
    for (const auto& folder : c_folders) {
        const std::string dir = root + folder.second;
        if (empty)
            std::filesystem::remove_all(dir, failed);
        std::filesystem::create_directories(dir, failed);
        if (!failed)
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, failed);
        if (failed)
            return false;
        setenv(folder.first, dir.c_str(), 1);
    }
    return true;
}

// The stand-ins' folder settings taken back.
inline void ForgetFolders()
{
    for (const auto& folder : c_folders)
        unsetenv(folder.first);
}

// The local client's configuration of a scenario ([localconfig]): each key
// names a registry value as "Section/name"; `write` stores it. A key of
// another form is refused.
template <typename Write>
void LoadLocalConfig(const sim::Section& v, Write write)
{
    v.ForEach([&](const std::string& key, const std::string& value) {
        const size_t slash = key.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == key.size())
            v.Refuse(key, "unknown key (a registry value is named Section/name)");
        else
            write(key.substr(0, slash), key.substr(slash + 1), value);
    });
}

inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The words as a reader may see them, one blank apart: the job-manager token
// stays hidden.
inline std::string Shown(const std::vector<std::string>& words)
{
    std::string out;
    for (size_t i = 0; i < words.size(); ++i)
        out +=
            (i ? " " : "") +
            (i > 0 && words[i - 1] == systemword::c_jobTokenWord ? std::string(systemword::c_hiddenToken) : words[i]);
    return out;
}

inline std::string Shown(const std::string& line) { return Shown(Words(line)); }

// The agent's command line: the program name and the job's words, kept alive
// for the agent.
struct CommandLine {
    explicit CommandLine(const sim::ScenarioJob& job) : words(Words("ora_demo_agent " + job.words))
    {
        for (auto& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    // The job's words as shown.
    std::string JobWords() const { return Shown(std::vector<std::string>(words.begin() + 1, words.end())); }

    std::vector<std::string> words;
    std::vector<char*> argv;
};

// The older executable's last archive file, as a new[] text the agent owns.
inline char* LegacyLastArchFile()
{
    char* text = new char[sizeof(c_legacyLastArchFile)];
    std::copy(c_legacyLastArchFile, c_legacyLastArchFile + sizeof(c_legacyLastArchFile), text);
    return text;
}

}  // namespace demorun
