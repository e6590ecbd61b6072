#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
#include "util/standin/StandinSettings.h"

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

// The folder settings of the stand-ins and of the core's host services, and
// each folder's name under the root.
const std::pair<const char*, const char*> c_folders[] = {
    {StandinSettings::c_homeDir, "/home"},          {StandinSettings::c_tempDir, "/temp"},
    {StandinSettings::c_registryRoot, "/registry"}, {StandinSettings::c_runDir, "/run"},
    {StandinSettings::c_lockDir, "/locks"},         {"ORA_SYSTEM_TEMP_DIR", "/systmp"},
};
// The file under the root that keeps the jobs' debug lines.
const char c_debugLogFile[] = "/demo.log";

// Makes the folders under `root` and points the stand-ins at them. `root`
// itself, when it is there, must be a folder of this user that nobody else
// can write to; a folder made here is owner-only, and one that is already
// there is used only as it is, a real folder of this user closed to others:
// no mode is ever changed. `empty` removes what they held first (a run of its
// own); else they keep it, like a client's installation from one job to the
// next. Answers what was wrong, or an empty text.
inline std::string MakeFolders(const std::string& root, bool empty)
{
    std::error_code failed;
    const std::filesystem::path parent = std::filesystem::path(root).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, failed);
    if (failed)
        return "cannot make folder " + parent.string() + ": " + failed.message();
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make folder " + root + ": " + std::strerror(errno);
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return root + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "folder " + root + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "folder " + root + " is open to others' writes (mode " + mode + ")";
    }
    const std::string under = root == "/" ? std::string() : root;
    for (const auto& folder : c_folders) {
        const std::string dir = under + folder.second;
        if (empty)
            std::filesystem::remove_all(dir, failed);
        if (::mkdir(dir.c_str(), 0700) == 0) {
            // Made here: the owner's bits that the umask took are put back.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, failed);
        } else if (errno != EEXIST) {
            return "cannot make folder " + dir + ": " + std::strerror(errno);
        }
        const std::string refusal = StandinSettings::NotOwnerOnly(dir);
        if (!refusal.empty())
            return refusal;
        setenv(folder.first, dir.c_str(), 1);
    }
    return std::string();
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
