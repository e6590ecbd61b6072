// The folder settings read from the environment: ORA_SYSTEM_TEMP_DIR,
// ORA_SYSTEM_CONFIG_DIR and TMPDIR (the lock folder's base). Whatever a
// setting holds, the folder is the setting without its closing '/'s when it
// is an absolute path, else the default; never empty, never relative.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "common/host/HostFolders.h"
#include "util/standin/KyLockFile.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;

// The folder a setting names: an environment value ends at its first NUL.
std::string Expected(const std::string& value, const std::string& defaultFolder)
{
    if (value.empty() || value[0] != '/')
        return defaultFolder;
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    std::string value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, value.find('\0'));
    for (const char* setting : {"ORA_SYSTEM_TEMP_DIR", "ORA_SYSTEM_CONFIG_DIR", "TMPDIR"})
        Check(::setenv(setting, value.c_str(), 1) == 0);

    const std::string temp = HostFolders::TempDir();
    const std::string config = HostFolders::ConfigDir();
    Check(temp == Expected(value, "/tmp"));
    Check(config == Expected(value, "/etc"));
    for (const std::string& folder : {temp, config})
        Check(!folder.empty() && folder[0] == '/' && (folder.size() == 1 || folder.back() != '/'));

    const std::string locks = KyLockFile::DefaultDirectory();
    const std::string base = value.empty() || value[0] != '/' ? std::string("/tmp") : value;
    Check(locks.compare(0, base.size(), base) == 0);
    Check(locks.find('/', base.size()) == base.size() && locks.find('/', base.size() + 1) == std::string::npos);
    return 0;
}
