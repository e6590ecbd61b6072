// The folder settings read from the environment: ORA_SYSTEM_TEMP_DIR,
// ORA_SYSTEM_CONFIG_DIR and TMPDIR. Whatever a setting holds, the folder is
// the setting without its closing '/'s when it is an absolute path, else the
// default; never empty, never relative. The lock folder's default is no place
// in the shared temporary folder: TMPDIR moves it nowhere.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "host/HostFolders.h"
#include "util/standin/KyLockPath.h"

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

    static const std::string locksUnmoved = [] {
        const char* const tmp = std::getenv("TMPDIR");
        const std::string kept = tmp ? tmp : "";
        ::unsetenv("TMPDIR");
        const std::string locks = KyLockPath::DefaultDirectory();
        if (tmp)
            ::setenv("TMPDIR", kept.c_str(), 1);
        return locks;
    }();
    Check(KyLockPath::DefaultDirectory() == locksUnmoved);
    return 0;
}
