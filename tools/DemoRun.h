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
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Section.h"
#include "sim/SimScenarioJobs.h"
#include "sim/Simulation.h"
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
// this user could change, made with mode 0700 where it is missing. The whole
// way is judged before the first folder is made: the deepest folder that is
// there must be one nobody else could change, and hold entries only its
// owner could rename (closed to others' writes, or sticky), so that what is
// made in it stays on the way; else nothing is made.
inline FileDescriptor WalkMaking(const std::vector<std::string>& parts, std::string& refusal)
{
    size_t there = parts.size();
    FileDescriptor reached;
    for (;; --there) {
        std::string missing;
        reached = PathWalk::Walk(parts, there, PathWalk::eTrustedFolders, missing);
        if (reached.IsOpen())
            break;
        if (errno != ENOENT || there == 0) {
            refusal = missing;
            return FileDescriptor();
        }
    }
    if (there == parts.size())
        return reached;
    struct stat holder {};
    if (::fstat(reached.Get(), &holder) != 0) {
        refusal =
            "cannot read the status of " + std::string(there ? parts[there - 1] : "/") + ": " + std::strerror(errno);
        return FileDescriptor();
    }
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (holder.st_mode & S_ISVTX) == 0) {
        refusal = "the folder " + std::string(there ? parts[there - 1] : "/") + " is open to other users";
        return FileDescriptor();
    }
    const FileDescriptor holderFd = std::move(reached);
    FileDescriptor parent(::dup(holderFd.Get()));
    for (size_t i = there; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        FileDescriptor made;
        if (::mkdirat(parent.Get(), name, 0700) == 0)
            made = FileDescriptor(::openat(parent.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Whatever the umask took, a folder made here is the owner's alone.
        if (!made.IsOpen() || ::fchmod(made.Get(), 0700) != 0) {
            refusal = "cannot make folder " + parts[i] + ": " + std::strerror(errno);
            // Nothing made here is left behind; what another made stays.
            if (i > there || made.IsOpen())
                RemoveTreeAt(holderFd.Get(), parts[there].c_str());
            return FileDescriptor();
        }
        parent = std::move(made);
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
    // The path helpers' refusals are raw text: shown here, on their way out.
    if (!PathWalk::IsConfined(root, refusal))
        return ShownText::Of(refusal).str();
    const std::string shown = ShownText::Of(root).str();
    const std::vector<std::string> parts = PathWalk::Components(root);
    held.home = WalkMaking(parts, refusal);
    if (!held.home.IsOpen())
        return shown + ": " + ShownText::Of(refusal).str();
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

// A registry value of the local client's configuration: section, name, value.
struct LocalValue {
    std::string section;
    std::string name;
    std::string value;
};

// The local client's configuration of a scenario ([localconfig]): each key
// names a registry value as "Section/name", where a leading "~" of the
// section names the same section; `write` takes each value. A key of another
// form, a name the registry cannot hold, a NUL that a reader of the name or
// value would stop at, and a value given twice in one file (however its
// section is spelled) are refused.
template <typename Write>
void LoadLocalConfig(const sim::Section& v, Write write)
{
    v.ForEach([&](const std::string& key, const std::string& value) {
        const size_t slash = key.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == key.size()) {
            v.Refuse(key, "unknown key (a registry value is named Section/name)");
            return;
        }
        const std::string section = key.substr(0, slash);
        const std::string name = key.substr(slash + 1);
        const std::string stored = RegistryStore::NormalizeSection(section);
        if (stored.empty())
            v.Refuse(key, "names no section (\"~\" alone is the empty section, which the registry cannot hold)");
        else if (key.find('\0') != std::string::npos)
            v.Refuse(key, "holds a NUL, where every reader of the registry would stop");
        else if (value.find('\0') != std::string::npos)
            v.Refuse(key, "the value holds a NUL, where every reader of the registry would stop");
        else if (v.Once(key, stored + '\0' + name, "registry value " + stored + "/" + name))
            write(section, name, value);
    });
}

// Registers the scenario's [localconfig] section, whose values go to `keep`
// as each is checked.
inline void RegisterLocalConfig(const std::function<void(const LocalValue&)>& keep)
{
    sim::Simulation::Get().RegisterSection(
        "localconfig", sim::SectionFormat::OwnNames(), [keep](const sim::Section& v) {
            LoadLocalConfig(v, [&keep](const std::string& section, const std::string& name, const std::string& value) {
                keep(LocalValue{section, name, value});
            });
        });
}

// Writes the local client's configuration, each value only where it differs
// from what the client holds, whole or not at all: when a write fails, the
// values written before it are put back as they were (a missing one removed
// again). Answers what failed, naming the value, or an empty text.
inline std::string ApplyLocalConfig(const std::vector<LocalValue>& local)
{
    struct Before {
        const LocalValue* value;
        bool had;
        std::string old;
    };
    std::vector<Before> written;
    for (const LocalValue& v : local) {
        std::string current;
        const bool had = RegistryStore::Read(v.section, v.name, current);
        if (had && current == v.value)
            continue;
        if (SetRegString(v.section, v.name, v.value)) {
            written.push_back({&v, had, current});
            continue;
        }
        std::string failed = "[localconfig] " + ShownText::Of(v.section + "/" + v.name).str() +
                             ": cannot write the value to the registry";
        for (auto back = written.rbegin(); back != written.rend(); ++back) {
            const LocalValue& w = *back->value;
            const bool undone =
                back->had ? SetRegString(w.section, w.name, back->old) : DeleteRegistry(w.section, w.name);
            if (!undone)
                failed += "\n[localconfig] " + ShownText::Of(w.section + "/" + w.name).str() +
                          ": written, and cannot be put back as it was";
        }
        return failed;
    }
    return std::string();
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
