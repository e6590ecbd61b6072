#include "util/standin/StandinSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
const mode_t c_othersBits = 077;

// The problems told since the simulation was last reset.
struct Told {
    std::mutex mutex;
    std::set<std::string> texts;
};

Told& TheTold()
{
    static Told* told = [] {
        Told* made = new Told();  // never destroyed: stand-ins may tell during exit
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

}  // namespace

bool StandinSettings::Folder(const char* setting, std::string& folder, std::string& problem)
{
    folder = Value(setting);
    if (!folder.empty() && folder[0] != '/') {
        problem = std::string(setting) + "=" + folder + ": a folder setting must be an absolute path";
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
    long long parsed = 0;
    if (!sim::ParseNumber(text, parsed, 0, c_maxDebugLevel)) {
        problem = std::string(c_debugLevel) + "=" + text + ": not a debug level (a whole number from 0 to " +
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
    problem = std::string(c_debugStderr) + "=" + text + ": must be " + c_echoOn + " (echo debug lines to stderr) or " +
              c_echoOff + " (do not)";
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

std::string StandinSettings::NotOwnerOnly(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return path + " is a symbolic link, not a folder";
    if (!S_ISDIR(st.st_mode))
        return path + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "folder " + path + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user (" +
               std::to_string(::geteuid()) + ")";
    if ((st.st_mode & c_othersBits) != 0)
        return "folder " + path + " is open to others (mode " + Mode(st.st_mode) +
               "); a folder this program did not make keeps its mode: use one of mode 0700";
    return std::string();
}

std::string StandinSettings::OwnerOnlyFolder(const char* setting, const std::string& fallback, std::string& problem)
{
    std::string folder;
    if (!Folder(setting, folder, problem))
        return std::string();
    if (folder.empty())
        folder = fallback;
    if (::mkdir(folder.c_str(), c_ownerOnly) == 0) {
        // Made here: the owner's bits that the umask took are put back.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, c_ownerOnly);
            ::close(fd);
        }
    } else if (errno != EEXIST) {
        problem = Named(setting) + ": cannot make folder " + folder + ": " + std::strerror(errno);
        return std::string();
    }
    const std::string why = NotOwnerOnly(folder);
    if (!why.empty()) {
        problem = Named(setting) + ": " + why;
        return std::string();
    }
    return folder;
}
