#include "info/KyPaths.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const c_homeSetting = "ORA_HOME_DIR";
const char* const c_tempSetting = "ORA_TEMP_DIR";
const char* const c_defaultHome = "/opt/trelvan";
const char* const c_defaultTempLeaf = "Temp";

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeDir()
{
    std::string home = Setting(c_homeSetting);
    if (home.empty())
        home = c_defaultHome;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

int CopyOut(const std::string& path, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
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
    std::string temp = Setting(c_tempSetting);
    if (temp.empty())
        temp = HomeDir() + "/" + c_defaultTempLeaf;
    if (temp.back() != '/')
        temp += '/';
    return CopyOut(temp, buffer, size);
}
