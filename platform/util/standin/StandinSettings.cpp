#include "util/standin/StandinSettings.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>

#include "sim/Simulation.h"

namespace {

const char* const c_tag = "StandinSettings";
const char* const c_echoOn = "1";
const char* const c_echoOff = "0";
const mode_t c_ownerOnly = 0700;
const char* const c_rootDefaults = "/run/";
const mode_t c_othersBits = 077;
const mode_t c_othersWrites = S_IWGRP | S_IWOTH;
const unsigned char c_firstPrintable = 0x20;
const unsigned char c_delete = 0x7F;

// The problems told since the simulation was last reset.
struct Told {
    std::mutex mutex;
    std::set<std::string> texts;
};

Told& TheTold()
{
    static Told* told = [] {
        Told* made = new Told();  // never destroyed: stand-ins may tell during exit
        // A child forked while another thread tells would never get the lock.
        ::pthread_atfork([] { TheTold().mutex.lock(); }, [] { TheTold().mutex.unlock(); },
                         [] { TheTold().mutex.unlock(); });
        sim::Simulation::Get().RegisterReset([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->texts.clear();
        });
        return made;
    }();
    return *told;
}

std::string Value(const char* setting)
{
    const char* value = std::getenv(setting);
    return value ? value : "";
}

std::string Mode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The folder `path` names, spelled plainly: no ".", no empty part, no closing
// "/", so that the folder judged is the one used. False for a path with a
// ".." part, which climbs out of a folder the way never judged.
bool PlainFolder(const std::string& path, std::string& plain)
{
    plain.clear();
    for (size_t from = 0; from <= path.size();) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(from, slash - from);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            plain += "/" + part;
        from = slash + 1;
    }
    if (plain.empty())
        plain = "/";
    return true;
}

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_toldMadeAtLoad = (TheTold(), true);

}  // namespace

bool StandinSettings::Folder(const char* setting, std::string& folder, std::string& problem)
{
    folder = Value(setting);
    if (!folder.empty() && folder[0] != '/') {
        problem = std::string(setting) + "=" + Shown(folder) + ": a folder setting must be an absolute path";
        folder.clear();
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return true;
}

bool StandinSettings::DebugLevel(int& level, std::string& problem)
{
    level = c_everyLevel;
    const std::string text = Value(c_debugLevel);
    if (text.empty())
        return true;
    // Plain digits only: no sign, no blank, no hexadecimal.
    long long parsed = 0;
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || !sim::ParseNumber(text, parsed, 0, c_maxDebugLevel)) {
        problem = std::string(c_debugLevel) + "=" + Shown(text) + ": not a debug level (a whole number from 0 to " +
                  std::to_string(c_maxDebugLevel) + ")";
        return false;
    }
    level = static_cast<int>(parsed);
    return true;
}

bool StandinSettings::DebugEcho(bool& echo, std::string& problem)
{
    const std::string text = Value(c_debugStderr);
    echo = text == c_echoOn;
    if (echo || text.empty() || text == c_echoOff)
        return true;
    problem = std::string(c_debugStderr) + "=" + Shown(text) + ": must be " + c_echoOn +
              " (echo debug lines to stderr) or " + c_echoOff + " (do not)";
    return false;
}

std::vector<std::string> StandinSettings::Problems()
{
    std::vector<std::string> problems;
    std::string problem;
    std::string folder;
    for (const char* setting : {c_homeDir, c_tempDir, c_registryRoot, c_lockDir, c_runDir})
        if (!Folder(setting, folder, problem))
            problems.push_back(problem);
    int level = 0;
    if (!DebugLevel(level, problem))
        problems.push_back(problem);
    bool echo = false;
    if (!DebugEcho(echo, problem))
        problems.push_back(problem);
    return problems;
}

void StandinSettings::Tell(const std::string& problem)
{
    Told& told = TheTold();
    {
        std::lock_guard<std::mutex> lock(told.mutex);
        if (!told.texts.insert(problem).second)
            return;
    }
    // Straight to the simulation: the debug library's own lines read these settings.
    sim::Simulation::Get().Log("Error", -1, c_tag, problem);
    std::cerr << "Error [" << c_tag << "] " << problem << std::endl;
}

std::string StandinSettings::Named(const char* setting)
{
    return Value(setting).empty() ? std::string(setting) + " (not set)" : std::string(setting);
}

std::string StandinSettings::Shown(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < c_firstPrintable || u >= c_delete || c == '\\') {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// How a reason shows the paths it names: as the stand-ins' problems show them
// (StandinSettings::Shown), or as they are, for an error text of the
// libraries that whoever prints it shows.
typedef std::string (*Show)(const std::string& text);

std::string AsIs(const std::string& text) { return text; }

int OpenWayShowing(const std::string& path, bool last, std::string& why, Show show)
{
    std::vector<std::string> parts;
    for (size_t from = 0; from <= path.size();) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(from, slash - from);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        from = slash + 1;
    }
    if (path.empty() || path[0] != '/') {
        why = show(path) + " is not an absolute path";
        errno = EINVAL;
        return -1;
    }
    const size_t count = last ? parts.size() : (parts.empty() ? 0 : parts.size() - 1);
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat folder {};
    if (fd < 0 || ::fstat(fd, &folder) != 0) {
        why = "cannot open the root folder: " + std::string(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::string reached;
    for (size_t i = 0; i < count; ++i) {
        reached += "/" + parts[i];
        if (parts[i] == "..") {
            why = show(path) + " climbs out of a folder";
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        const int next = ::openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        struct stat entry {};
        if (next < 0) {
            const bool link =
                ::fstatat(fd, parts[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
            why = link ? show(reached) + " is a symbolic link, not a folder"
                       : (error == ENOTDIR ? show(reached) + " is not a folder"
                                           : show(reached) + ": " + std::strerror(error));
            ::close(fd);
            errno = link ? ELOOP : error;
            return -1;
        }
        ::close(fd);
        fd = next;
        if (::fstat(fd, &entry) != 0) {
            why = show(reached) + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        // Only root or this user may be able to swap what the next name reaches.
        const bool trustedOwner = entry.st_uid == 0 || entry.st_uid == ::geteuid();
        const bool parentOpen = (folder.st_mode & c_othersWrites) != 0 && (folder.st_mode & S_ISVTX) == 0;
        if (!trustedOwner || parentOpen) {
            why = !trustedOwner
                      ? "folder " + show(reached) + " on the way belongs to user id " + std::to_string(entry.st_uid)
                      : "the folder holding " + show(reached) + " is open to others' writes (mode " +
                            Mode(folder.st_mode) + ")";
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        folder = entry;
    }
    // The caller makes or opens an entry in the folder that holds `path`.
    if (!last && (folder.st_mode & c_othersWrites) != 0 && (folder.st_mode & S_ISVTX) == 0) {
        why = "the folder holding " + show(path) + " is open to others' writes (mode " + Mode(folder.st_mode) + ")";
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int MakeFolderShowing(const std::string& path, std::string& why, Show show)
{
    std::string plain;
    if (path.empty() || path[0] != '/' || !PlainFolder(path, plain)) {
        why = show(path) + (path.empty() || path[0] != '/' ? " is not an absolute path" : " climbs out of a folder");
        errno = EINVAL;
        return -1;
    }
    std::vector<std::string> parts;
    for (size_t from = 1; from < plain.size();) {
        const size_t slash = std::min(plain.find('/', from), plain.size());
        parts.push_back(plain.substr(from, slash - from));
        from = slash + 1;
    }
    if (parts.empty())
        return OpenWayShowing(plain, true, why, show);
    // The deepest folder on the way that is there, held.
    size_t there = parts.size();
    int fd = -1;
    std::string reached;
    while (fd < 0 && there > 0) {
        --there;
        reached.clear();
        for (size_t i = 0; i <= there; ++i)
            reached += "/" + parts[i];
        fd = OpenWayShowing(reached, false, why, show);
        if (fd < 0 && errno != ENOENT)
            return -1;
    }
    if (fd < 0)
        return -1;
    for (size_t i = there; i < parts.size(); ++i) {
        if (i > there)
            reached += "/" + parts[i];
        const bool made = ::mkdirat(fd, parts[i].c_str(), c_ownerOnly) == 0;
        const int error = errno;
        const int next = made || error == EEXIST
                             ? ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        const int openError = errno;
        struct stat st {};
        const bool link =
            next < 0 && ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        ::close(fd);
        fd = next;
        if (fd < 0) {
            why = link ? show(reached) + " is a symbolic link, not a folder"
                       : "cannot make folder " + show(reached) + ": " +
                             std::strerror(made || error == EEXIST ? openError : error);
            errno = link ? ELOOP : (made || error == EEXIST ? openError : error);
            return -1;
        }
        // Made here: the owner's bits that the umask took are put back.
        if (made && ::fchmod(fd, c_ownerOnly) != 0) {
            why = "cannot give folder " + show(reached) + " its mode: " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        if (made)
            continue;
        // Made by someone else meanwhile: used only as one nobody else could change.
        if (::fstat(fd, &st) != 0) {
            why = show(reached) + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        const bool trustedOwner = st.st_uid == 0 || st.st_uid == ::geteuid();
        const bool open = (st.st_mode & c_othersWrites) != 0 && (st.st_mode & S_ISVTX) == 0;
        if (!trustedOwner || (open && i + 1 < parts.size())) {
            why = !trustedOwner
                      ? "folder " + show(reached) + " on the way belongs to user id " + std::to_string(st.st_uid)
                      : "folder " + show(reached) + " is open to others' writes (mode " + Mode(st.st_mode) + ")";
            ::close(fd);
            errno = EPERM;
            return -1;
        }
    }
    return fd;
}

int HoldOwnFolderShowing(const std::string& path, bool parents, std::string& why, Show show)
{
    std::string plain;
    if (path.empty() || path[0] != '/' || !PlainFolder(path, plain)) {
        why = show(path) + (path.empty() || path[0] != '/' ? " is not an absolute path" : " climbs out of a folder");
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    if (parents || plain == "/") {
        fd = parents ? MakeFolderShowing(plain, why, show) : OpenWayShowing(plain, true, why, show);
        if (fd < 0)
            return -1;
    } else {
        const int parent = OpenWayShowing(plain, false, why, show);
        if (parent < 0)
            return -1;
        const std::string leaf = plain.substr(plain.find_last_of('/') + 1);
        const bool made = ::mkdirat(parent, leaf.c_str(), c_ownerOnly) == 0;
        const int makeError = errno;
        fd = made || makeError == EEXIST
                 ? ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                 : -1;
        const int error = made || makeError == EEXIST ? errno : makeError;
        struct stat st {};
        const bool link =
            fd < 0 && ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        ::close(parent);
        if (fd < 0) {
            why = link ? show(plain) + " is a symbolic link, not a folder"
                       : "cannot make folder " + show(plain) + ": " + std::strerror(error);
            errno = link ? ELOOP : error;
            return -1;
        }
        // Made here: the owner's bits that the umask took are put back.
        if (made && ::fchmod(fd, c_ownerOnly) != 0) {
            const int chmodError = errno;
            why = "cannot give folder " + show(plain) + " its mode: " + std::strerror(chmodError);
            ::close(fd);
            errno = chmodError;
            return -1;
        }
    }
    // Judged through the descriptor that is then used, whoever made it.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        why = show(plain) + ": " + std::strerror(error);
        ::close(fd);
        errno = error;
        return -1;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        why = "folder " + show(plain) + " belongs to user id " + std::to_string(st.st_uid);
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & c_othersBits) != 0) {
        why = "folder " + show(plain) + " is open to others (mode " + Mode(st.st_mode) + ")";
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

int StandinSettings::OpenWay(const std::string& path, bool last, std::string& why)
{
    return OpenWayShowing(path, last, why, &Shown);
}

int StandinSettings::MakeFolder(const std::string& path, std::string& why)
{
    return MakeFolderShowing(path, why, &Shown);
}

int StandinSettings::HoldOwnFolder(const std::string& path, bool parents, std::string& why)
{
    return HoldOwnFolderShowing(path, parents, why, &AsIs);
}

std::string StandinSettings::NotOwnerOnly(const std::string& spelled)
{
    std::string path;
    if (spelled.empty() || spelled[0] != '/' || !PlainFolder(spelled, path))
        return Shown(spelled) +
               (spelled.empty() || spelled[0] != '/' ? " is not an absolute path" : " climbs out of a folder");
    std::string why;
    const int parent = OpenWay(path, false, why);
    if (parent < 0)
        return why;
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    const int fd =
        leaf.empty() ? ::dup(parent) : ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    struct stat st {};
    const bool linkOrFile = fd < 0 && ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const auto othersFolder = [&path](uid_t owner) {
        return "folder " + Shown(path) + " belongs to user id " + std::to_string(owner) + ", not to this user (" +
               std::to_string(::geteuid()) + ")";
    };
    ::close(parent);
    if (fd < 0) {
        if (linkOrFile && S_ISLNK(st.st_mode))
            return Shown(path) + " is a symbolic link, not a folder";
        if (linkOrFile && !S_ISDIR(st.st_mode))
            return Shown(path) + " is not a folder";
        // Another user's folder closed to this one is named as theirs.
        if (linkOrFile && st.st_uid != ::geteuid())
            return othersFolder(st.st_uid);
        return Shown(path) + ": " + std::strerror(error);
    }
    const bool read = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!read)
        return Shown(path) + ": " + std::strerror(errno);
    if (st.st_uid != ::geteuid())
        return othersFolder(st.st_uid);
    if ((st.st_mode & c_othersBits) != 0)
        return "folder " + Shown(path) + " is open to others (mode " + Mode(st.st_mode) +
               "); a folder this program did not make keeps its mode: use one of mode 0700";
    return std::string();
}

namespace {

// The owner-only folder `folder` as OwnerOnlyFolder takes it: made when
// missing, else judged; empty, with the problem, when refused.
std::string UsableOwnerOnly(const char* setting, std::string folder, std::string& problem)
{
    if (folder.empty()) {
        problem = StandinSettings::Named(setting) + ": this user has no runtime or home folder to keep it in";
        return std::string();
    }
    std::string plain;
    if (folder[0] != '/' || !PlainFolder(folder, plain)) {
        problem = StandinSettings::Named(setting) + ": " + StandinSettings::Shown(folder) +
                  (folder[0] != '/' ? " is not an absolute path" : " climbs out of a folder");
        return std::string();
    }
    folder = plain;
    // Made in the folder reached through the checked way, never through a link.
    std::string why;
    const int parent = StandinSettings::OpenWay(folder, false, why);
    if (parent < 0) {
        problem = StandinSettings::Named(setting) + ": " + why;
        return std::string();
    }
    const std::string leaf = folder.substr(folder.find_last_of('/') + 1);
    if (!leaf.empty() && ::mkdirat(parent, leaf.c_str(), c_ownerOnly) == 0) {
        // Made here: the owner's bits that the umask took are put back.
        const int fd = ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, c_ownerOnly);
            ::close(fd);
        }
    } else if (!leaf.empty() && errno != EEXIST) {
        problem = StandinSettings::Named(setting) + ": cannot make folder " + StandinSettings::Shown(folder) + ": " +
                  std::strerror(errno);
        ::close(parent);
        return std::string();
    }
    ::close(parent);
    why = StandinSettings::NotOwnerOnly(folder);
    if (!why.empty()) {
        problem = StandinSettings::Named(setting) + ": " + why;
        return std::string();
    }
    return folder;
}

}  // namespace

std::string StandinSettings::PrivateDefault(const std::string& leaf)
{
    if (::geteuid() == 0)
        return c_rootDefaults + leaf;
    // A user's own settings name a folder of theirs; the way to it is still
    // judged as any other's.
    for (const auto& place : {std::make_pair("XDG_RUNTIME_DIR", ""), std::make_pair("HOME", ".")}) {
        std::string base = Value(place.first);
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        if (!base.empty() && base[0] == '/')
            return (base == "/" ? "" : base) + "/" + place.second + leaf;
    }
    return std::string();
}

std::string StandinSettings::OwnerOnlyFolder(const char* setting, const std::string& fallback, std::string& problem)
{
    std::string folder;
    if (!Folder(setting, folder, problem))
        return std::string();
    const bool byDefault = folder.empty();
    folder = UsableOwnerOnly(setting, folder.empty() ? fallback : folder, problem);
    if (!folder.empty() || !byDefault)
        return folder;
    // Whoever made the default folder first, the user can name another.
    problem += "; set " + std::string(setting) + " to a folder of this user";
    return std::string();
}
