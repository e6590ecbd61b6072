#include "util/standin/StandinSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>

#include "host/AsciiControl.h"
#include "host/FileDescriptor.h"
#include "host/HexEscape.h"
#include "host/ProcessWideMutex.h"
#include "host/files/OwnerOnlyFile.h"
#include "sim/Simulation.h"

namespace {

const char* const c_tag = "StandinSettings";
const char* const c_echoOn = "1";
const char* const c_echoOff = "0";
// The prefix of root's default folders in PrivateDefault.
const char* const c_rootDefaults = "/run/";

// The problems told since the simulation was last reset.
struct Told {
    ProcessWideMutex mutex;
    // Tell keys on the exact text, so one problem worded two ways is told twice.
    std::set<std::string> texts;
};

Told& TheTold()
{
    // Built on the first call. The reset hook empties the set, so after a simulation reset each
    // problem is told again.
    static Told* told = [] {
        Told* made = new Told();  // never destroyed: stand-ins may tell during exit
        sim::Simulation::Get().RegisterReset([made] {
            std::lock_guard<ProcessWideMutex> lock(made->mutex);
            made->texts.clear();
        });
        return made;
    }();
    return *told;
}

std::string Value(const char* setting)
{
    // Unset and empty both come back as "", so every rule treats them alike.
    const char* value = std::getenv(setting);
    return value ? value : "";
}

std::string Mode(mode_t mode)
{
    char text[8];
    // Only the permission and special bits, as four octal digits: a folder of mode 040755 shows as
    // "0755".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string FolderProblem(const char* setting, const std::string& value, bool shown)
{
    return std::string(setting) + "=" + (shown ? StandinSettings::Shown(value) : value) +
           ": a folder setting must be an absolute path";
}

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_toldMadeAtLoad = (TheTold(), true);

}  // namespace

bool StandinSettings::Folder(const char* setting, std::string& folder, std::string& problem)
{
    // Cleared on a relative value, so a caller that ignores the false never uses it.
    folder = Value(setting);
    if (!folder.empty() && folder[0] != '/') {
        problem = FolderProblem(setting, folder, true);
        folder.clear();
        return false;
    }
    // Closing slashes go but "/" alone stays: "/tmp//" becomes "/tmp".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return true;
}

bool StandinSettings::DebugLevel(int& level, std::string& problem)
{
    // Set first, so every way out that fails leaves every level kept.
    level = c_everyLevel;
    const std::string text = Value(c_debugLevel);
    if (text.empty())
        return true;
    // Plain digits only: no sign, no blank, no hexadecimal.
    long long parsed = 0;
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    // The range check refuses digits above c_maxDebugLevel, so "12" is a problem too.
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
    // A bad value is neither "1" nor empty, so echo is already false when the problem is worded.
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
    // One text is shared by every check: each check that fails overwrites it before it is pushed,
    // and the problems come in the order checked.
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
        // The lock covers only the duplicate check, so the log and stderr lines are written
        // outside it.
        std::lock_guard<ProcessWideMutex> lock(told.mutex);
        if (!told.texts.insert(problem).second)
            return;
    }
    // Straight to the simulation: the debug library's own lines read these settings.
    sim::Simulation::Get().Log("Error", -1, c_tag, problem);
    std::cerr << "Error [" << c_tag << "] " << problem << std::endl;
}

std::string StandinSettings::Named(const char* setting)
{
    // Empty counts as not set here, as it does for every rule.
    return Value(setting).empty() ? std::string(setting) + " (not set)" : std::string(setting);
}

std::string StandinSettings::Shown(const std::string& text)
{
    std::string out;
    hexescape::AppendShown(out, text.data(), text.size());
    return out;
}

namespace {

// How a problem shows the paths it names: as the stand-ins' problems show
// them (StandinSettings::Shown), or as they are, for an error text of the
// libraries that whoever prints it shows.
typedef std::string (*Show)(const std::string& text);

std::string AsIs(const std::string& text) { return text; }

Show ShowFor(bool shown) { return shown ? &StandinSettings::Shown : &AsIs; }

// The folder that `parts` name through component `at`, plainly spelled.
std::string Reached(const std::vector<std::string>& parts, size_t at)
{
    // Components 0 through `at`, clamped to the parts there are: {"home","u"} gives "/home" at 0
    // and "/home/u" at 1. No parts give "/".
    std::string reached;
    for (size_t i = 0; i <= at && i < parts.size(); ++i)
        reached += "/" + parts[i];
    return reached.empty() ? "/" : reached;
}

// An `at` past the last part takes them all.
std::string Plain(const std::vector<std::string>& parts) { return Reached(parts, parts.size()); }

std::string ErrorText(int error) { return std::strerror(error); }

// A problem in words, its paths shown or as they are.
typedef std::function<std::string(bool shown)> Wording;

// The owner-only folder `folder` names, made when missing, else judged as it
// is; empty, with the problem, when refused.
std::string UsableOwnerOnly(const char* setting, const std::string& folder, Wording& problem)
{
    // Each problem closure captures its values by copy, so it can be worded later, shown or raw,
    // after this call has returned.
    const std::string named = StandinSettings::Named(setting);
    if (folder.empty()) {
        // Reached when the fallback is empty, which is what PrivateDefault answers for a user with
        // neither folder.
        problem = [named](bool) { return named + ": this user has no runtime or home folder to keep it in"; };
        return std::string();
    }
    std::vector<std::string> parts;
    std::string why;
    if (!StandinSettings::FolderParts(folder, parts, why, false)) {
        // Runs FolderParts again with the wanted showing only to reword its refusal; those parts
        // are thrown away.
        problem = [named, folder](bool shown) {
            std::vector<std::string> none;
            std::string said;
            StandinSettings::FolderParts(folder, none, said, shown);
            return named + ": " + said;
        };
        return std::string();
    }
    // Made in the folder reached through the checked way, never through a
    // link; one that is there is judged as it is.
    PathWalk::Stop stop;
    std::string refusal;
    const FileDescriptor fd = PathWalk::Make(parts, parts.size(), false, stop, refusal);
    if (!fd.IsOpen()) {
        problem = [named, stop, parts](bool shown) { return named + ": " + StandinSettings::Said(stop, parts, shown); };
        return std::string();
    }
    struct stat st {};
    // The folder judged is the one opened, not the path looked up again.
    if (::fstat(fd.Get(), &st) != 0) {
        const int error = errno;
        problem = [named, parts, error](bool shown) {
            return named + ": " + ShowFor(shown)(Plain(parts)) + ": " + ErrorText(error);
        };
        return std::string();
    }
    if (OwnerOnlyFile::IsPrivate(st))
        return Plain(parts);
    problem = [named, parts, st](bool shown) {
        const std::string folder = named + ": folder " + ShowFor(shown)(Plain(parts));
        // Ownership is told before mode, so a folder of another user is never reported only as
        // open.
        if (st.st_uid != ::geteuid())
            return folder + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user (" +
                   std::to_string(::geteuid()) + ")";
        return folder + " is open to others (mode " + Mode(st.st_mode) +
               "); a folder this program did not make keeps its mode: use one of mode 0700";
    };
    return std::string();
}

}  // namespace

bool StandinSettings::FolderParts(const std::string& path, std::vector<std::string>& parts, std::string& why,
                                  bool shown)
{
    parts.clear();
    const Show show = ShowFor(shown);
    // The checks run in a fixed order: absolute path, then control characters, then "..". Each
    // refusal sets errno to EINVAL, and parts stays empty on every refusal.
    if (path.empty() || path[0] != '/') {
        why = show(path) + " is not an absolute path";
        errno = EINVAL;
        return false;
    }
    // A folder made under such a name would break every line that shows it.
    for (const char c : path) {
        if (ascii::IsControl(static_cast<unsigned char>(c))) {
            why = show(path) + " holds a control character";
            errno = EINVAL;
            return false;
        }
    }
    parts = PathWalk::Components(path);
    for (const std::string& part : parts) {
        // "/a/../b" is refused here even though it spells an absolute path.
        if (part == "..") {
            why = show(path) + " climbs out of a folder";
            parts.clear();
            errno = EINVAL;
            return false;
        }
    }
    return true;
}

std::string StandinSettings::Said(const PathWalk::Stop& stop, const std::vector<std::string>& parts, bool shown)
{
    const Show show = ShowFor(shown);
    // Built from stop.at for every reason, though the two root cases do not use it.
    const std::string reached = show(Reached(parts, stop.at));
    switch (stop.reason) {
    case PathWalk::Stop::eRoot:
        return "cannot open the root folder: " + ErrorText(stop.error);
    case PathWalk::Stop::eRootOwner:
        return "folder / on the way belongs to user id " + std::to_string(stop.owner);
    case PathWalk::Stop::eLink:
        return reached + " is a symbolic link, not a folder";
    case PathWalk::Stop::eUnopened:
        // ENOTDIR means a part on the way is a file or another non-folder.
        return stop.error == ENOTDIR ? reached + " is not a folder" : reached + ": " + ErrorText(stop.error);
    case PathWalk::Stop::eKernelTables:
        return reached + " is in the kernel's process or system tables";
    case PathWalk::Stop::eOtherOwner:
        return "folder " + reached + " on the way belongs to user id " + std::to_string(stop.owner);
    case PathWalk::Stop::eOpenHolder:
        return "the folder holding " + reached + " is open to others' writes (mode " + Mode(stop.mode) + ")";
    case PathWalk::Stop::eOpenFolder:
        return "folder " + reached + " is open to others' writes (mode " + Mode(stop.mode) + ")";
    case PathWalk::Stop::eUnmade:
        return "cannot make folder " + reached + ": " + ErrorText(stop.error);
    case PathWalk::Stop::eModeUnset:
        return "cannot give folder " + reached + " its mode: " + ErrorText(stop.error);
    case PathWalk::Stop::eUnread:
    // These two, and any reason not listed, get the generic path and error text.
    case PathWalk::Stop::eNone:
        break;
    }
    return reached + ": " + ErrorText(stop.error);
}

int StandinSettings::HoldOwnFolder(const std::string& path, bool parents, std::string& why)
{
    std::vector<std::string> parts;
    if (!FolderParts(path, parts, why, false))
        return -1;
    PathWalk::Stop stop;
    std::string refusal;
    // Paths are worded as given (shown false), for a library's error text.
    FileDescriptor fd = PathWalk::Make(parts, parts.size(), parents, stop, refusal);
    if (!fd.IsOpen()) {
        why = Said(stop, parts, false);
        // errno comes from the walk, so the caller sees the walk's own error.
        errno = stop.error;
        return -1;
    }
    // Judged through the descriptor that is then used, whoever made it.
    const std::string plain = Plain(parts);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        // Saved first, since building the text may change errno.
        const int error = errno;
        why = plain + ": " + ErrorText(error);
        errno = error;
        return -1;
    }
    if (OwnerOnlyFile::IsPrivate(st))
        return fd.Release();
    why = st.st_uid != ::geteuid() ? "folder " + plain + " belongs to user id " + std::to_string(st.st_uid)
                                   : "folder " + plain + " is open to others (mode " + Mode(st.st_mode) + ")";
    errno = EPERM;
    return -1;
}

std::string StandinSettings::PrivateDefault(const std::string& leaf)
{
    // Checked by effective user id.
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

std::string StandinSettings::OwnerOnlyFolder(const char* setting, const std::string& fallback, std::string& problem,
                                             std::string* raw)
{
    std::string folder = Value(setting);
    // A relative value is refused outright and never replaced by the fallback: only unset or empty
    // takes it.
    if (!folder.empty() && folder[0] != '/') {
        problem = FolderProblem(setting, folder, true);
        if (raw)
            *raw = FolderProblem(setting, folder, false);
        return std::string();
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const bool byDefault = folder.empty();
    Wording wording;
    // The fallback is judged by the same rules as a named folder.
    folder = UsableOwnerOnly(setting, byDefault ? fallback : folder, wording);
    if (!folder.empty())
        return folder;
    // Whoever made the default folder first, the user can name another.
    const std::string hint = byDefault ? "; set " + std::string(setting) + " to a folder of this user" : "";
    // The closure is worded twice, once with paths shown for problem and once as they are for raw,
    // and both get the same hint.
    problem = wording(true) + hint;
    if (raw)
        *raw = wording(false) + hint;
    return std::string();
}
