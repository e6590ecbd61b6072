#include "host/HostFolders.h"

#include <cstdlib>

namespace {

const char* const c_tempSetting = "ORA_SYSTEM_TEMP_DIR";
const char* const c_defaultTemp = "/tmp";
const char* const c_configSetting = "ORA_SYSTEM_CONFIG_DIR";
const char* const c_defaultConfig = "/etc";

// The setting's folder, else the default; no closing "/". Only an absolute
// path names a folder: a relative one would name another folder in each
// working directory, so it counts as not set.
std::string Folder(const char* setting, const char* defaultFolder)
{
    const char* value = std::getenv(setting);
    std::string folder = value && *value == '/' ? value : defaultFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

std::string HostFolders::TempDir() { return Folder(c_tempSetting, c_defaultTemp); }

std::string HostFolders::ConfigDir() { return Folder(c_configSetting, c_defaultConfig); }
