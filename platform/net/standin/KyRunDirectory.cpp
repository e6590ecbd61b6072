#include "net/standin/KyRunDirectory.h"

#include "util/standin/StandinSettings.h"

namespace kynet {

namespace {

const char* const c_defaultRunLeaf = "kynet";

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
    std::string problem;
    const std::string dir = StandinSettings::OwnerOnlyFolder(
        StandinSettings::c_runDir, StandinSettings::PrivateDefault(c_defaultRunLeaf), problem, why);
    if (dir.empty())
        StandinSettings::Tell(problem);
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
