#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ShownText.h"
#include "common/SystemWords.h"
#include "common/files/PathWalk.h"
#include "common/host/FileDescriptor.h"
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

// The home of a run and its folders, held open for as long as the stand-ins
// use them by name.
struct HeldFolders {
    FileDescriptor home;
    std::vector<FileDescriptor> folders;
};

// Runs between the home's check and the first use of it. Empty but in tests,
// which swap the home for a link there.
typedef std::function<void(const std::string& root)> BetweenCheckAndUse;
inline BetweenCheckAndUse& CheckHook()
{
    static BetweenCheckAndUse hook;
    return hook;
}

inline std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Removes `name` in `folderFd` and, when it is a folder, what it holds,
// never through a link.
inline void RemoveTreeAt(int folderFd, const char* name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            ::unlinkat(folderFd, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const struct dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            RemoveTreeAt(::dirfd(dir), entry->d_name);
    ::closedir(dir);
    ::unlinkat(folderFd, name, AT_REMOVEDIR);
}

// The folder `parts` name, reached from the root through folders only root or
// this user could change, made with mode 0700 where it is missing.
inline FileDescriptor WalkMaking(const std::vector<std::string>& parts, std::string& refusal)
{
    for (size_t count = 1; count <= parts.size(); ++count) {
        std::string missing;
        FileDescriptor reached = PathWalk::Walk(parts, count, PathWalk::eTrustedFolders, missing);
        if (reached.IsOpen() || errno != ENOENT)
            continue;
        const FileDescriptor parent = PathWalk::Walk(parts, count - 1, PathWalk::eTrustedFolders, refusal);
        if (!parent.IsOpen())
            return FileDescriptor();
        if (::mkdirat(parent.Get(), parts[count - 1].c_str(), 0700) != 0 && errno != EEXIST) {
            refusal = "cannot make folder " + ShownText::Of(parts[count - 1]).str() + ": " + std::strerror(errno);
            return FileDescriptor();
        }
    }
    return PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, refusal);
}

// Makes the folders under `root` and points the stand-ins at them. Every
// folder from "/" to `root` must be a real folder (no link) of root or this
// user that nobody else can write to (a sticky one aside), and `root` itself
// one of this user closed to others' writes; a folder made here is
// owner-only, and one that is already there is used only as it is, a real
// folder of this user closed to others: no mode is ever changed. The home is
// held open and everything under it is made, checked and opened relative to
// it; the stand-ins get the checked names, which only root or this user
// could change, and the name is checked to still reach the held home when
// they get it. `empty` removes what they held first (a run of its own); else
// they keep it, like a client's installation from one job to the next.
// Answers what was wrong, or an empty text.
inline std::string MakeFolders(const std::string& root, bool empty, HeldFolders& held)
{
    std::string refusal;
    if (!PathWalk::IsConfined(root, refusal))
        return refusal;
    const std::string shown = ShownText::Of(root).str();
    const std::vector<std::string> parts = PathWalk::Components(root);
    held.home = WalkMaking(parts, refusal);
    if (!held.home.IsOpen())
        return shown + ": " + refusal;
    struct stat st {};
    if (::fstat(held.home.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return shown + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "folder " + shown + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "folder " + shown + " is open to others' writes (mode " + ModeText(st.st_mode) + ")";
    if (CheckHook())
        CheckHook()(root);
    const std::string under = root == "/" ? std::string() : root;
    for (const auto& folder : c_folders) {
        const char* name = folder.second + 1;
        const std::string dir = ShownText::Of(under + folder.second).str();
        if (empty)
            RemoveTreeAt(held.home.Get(), name);
        const bool made = ::mkdirat(held.home.Get(), name, 0700) == 0;
        if (!made && errno != EEXIST)
            return "cannot make folder " + dir + ": " + std::strerror(errno);
        FileDescriptor fd(::openat(held.home.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat sub {};
        if (!fd.IsOpen() && (errno == ELOOP || errno == ENOTDIR))
            return dir + " is not a folder (no link is followed)";
        if (!fd.IsOpen() || ::fstat(fd.Get(), &sub) != 0)
            return dir + ": " + std::strerror(errno);
        // Made here: the owner's bits that the umask took are put back.
        if (made && ::fchmod(fd.Get(), 0700) == 0)
            sub.st_mode = (sub.st_mode & ~07777) | 0700;
        if (sub.st_uid != ::geteuid())
            return "folder " + dir + " belongs to user id " + std::to_string(sub.st_uid) + ", not to this user (" +
                   std::to_string(::geteuid()) + ")";
        if ((sub.st_mode & 077) != 0)
            return "folder " + dir + " is open to others (mode " + ModeText(sub.st_mode) +
                   "); a folder this program did not make keeps its mode: use one of mode 0700";
        held.folders.push_back(std::move(fd));
    }
    // The names go out only while they still reach the folders checked.
    const FileDescriptor now = PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, refusal);
    struct stat named {};
    if (!now.IsOpen() || ::fstat(now.Get(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return "folder " + shown + " was replaced while it was set up";
    for (const auto& folder : c_folders)
        setenv(folder.first, (under + folder.second).c_str(), 1);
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
