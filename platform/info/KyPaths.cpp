/*
 * Resolves the install and temporary directories from folder settings, falling back to the
 * built-in defaults when a setting is empty, and copies the result into a caller's buffer.
 */
#include "info/KyPaths.h"

#include <cstring>
#include <string>

#include "util/standin/StandinSettings.h"

namespace {

const char* const c_defaultHome = "/opt/trelvan";
const char* const c_defaultTempLeaf = "Temp";

// The setting's folder; empty (and told) for a relative value, the default
// for none.
std::string Setting(const char* name, const std::string& fallback)
{
    std::string folder;
    std::string problem;
    // A rejected setting is reported and yields an empty path, which CopyOut turns into -1.
    if (!StandinSettings::Folder(name, folder, problem)) {
        StandinSettings::Tell(problem);
        return std::string();
    }
    return folder.empty() ? fallback : folder;
}

std::string HomeDir() { return Setting(StandinSettings::c_homeDir, c_defaultHome); }

int CopyOut(const std::string& path, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
    // The path and its terminator must fit: a buffer of 10 bytes takes at most 9 characters.
    if (path.empty() || path.size() >= size) {
        buffer[0] = '\0';
        return -1;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

}  // namespace

int GetTrelvanHomeDir(char* buffer, size_t size) { return CopyOut(HomeDir(), buffer, size); }

int GetTrelvanBaseTempPath(char* buffer, size_t size)
{
    std::string temp;
    std::string problem;
    if (!StandinSettings::Folder(StandinSettings::c_tempDir, temp, problem))
        StandinSettings::Tell(problem);
    else if (temp.empty()) {
        // With no temporary setting the default leaf goes under the install directory, so
        // "/opt/trelvan" becomes "/opt/trelvan/Temp/" after the slash below; an unusable install
        // directory leaves it empty.
        temp = HomeDir();
        if (!temp.empty())
            temp += std::string("/") + c_defaultTempLeaf;
    }
    if (!temp.empty() && temp.back() != '/')
        temp += '/';
    return CopyOut(temp, buffer, size);
}
