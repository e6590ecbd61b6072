/*
 * Maps service names to socket paths: RunDirectory resolves and checks an owner-only folder
 * through StandinSettings, and ServicePath appends an escaped, "svc-"-prefixed file name.
 */
#include "net/standin/KyRunDirectory.h"

#include "host/HexEscape.h"
#include "util/standin/StandinSettings.h"

namespace kynet {

namespace {

const char* const c_defaultRunLeaf = "kynet";

// Bytes outside letters, digits, "_", "-" and "." are escaped with "%" in lower-case hex.
std::string SafeFileName(const std::string& service)
{
    std::string out = "svc-";
    hexescape::AppendEscaped(out, service, "%", hexescape::c_lower, [](unsigned char c) {
        return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                 c == '.');
    });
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
    // An unusable directory gives an empty path, and RunDirectory has already told its problem.
    const std::string dir = RunDirectory();
    if (dir.empty())
        return "";
    return dir + "/" + SafeFileName(service);
}

}  // namespace kynet
