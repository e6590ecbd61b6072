#include "net/standin/KyRunDirectory.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace kynet {

namespace {

const char* const c_runDirSetting = "ORA_RUN_DIR";
const char* const c_defaultRunDirPrefix = "/tmp/kynet-";
const mode_t c_ownerOnly = 0700;
const mode_t c_othersBits = 077;

std::string SafeFileName(const std::string& service)
{
    static const char* hex = "0123456789abcdef";
    std::string out = "svc-";
    for (unsigned char c : service) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string RunDirectory(std::string* why)
{
    const char* configured = std::getenv(c_runDirSetting);
    std::string dir = configured && *configured ? configured : c_defaultRunDirPrefix + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), c_ownerOnly);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why)
            *why = "run directory " + dir + " is not a directory";
        return "";
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & c_othersBits) != 0) {
        if (why)
            *why = "run directory " + dir + " is not private to the current user";
        return "";
    }
    return dir;
}

std::string ServicePath(const std::string& service)
{
    const std::string dir = RunDirectory();
    if (dir.empty())
        return "";
    return dir + "/" + SafeFileName(service);
}

}  // namespace kynet
