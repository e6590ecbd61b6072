/*
 * Turns a lock's kind and name into a file path in the owner-only lock directory. The name is
 * hex-escaped byte by byte, cut and tagged with a hash when long, and prefixed with its kind. As a
 * result, each kind and name pair gets a file of its own.
 */
#include "util/standin/KyLockPath.h"

#include <cstdint>
#include <cstdio>

#include "host/HexEscape.h"
#include "util/standin/StandinSettings.h"

namespace {

const size_t c_maxNameChars = 160;
const char* const c_lockSuffix = ".lock";

bool SafeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

std::string KyLockPath::DefaultDirectory() { return StandinSettings::PrivateDefault("oralocks"); }

std::string KyLockPath::FileNameFor(const std::string& kind, const std::string& name)
{
    // Only letters, digits, '_' and '-' stand as themselves, so no name can
    // reach outside the directory or collide with another name's escape.
    std::string encoded;
    // Every byte except letters, digits, '_' and '-' becomes '%' and two upper-case hex digits, so
    // "a/b" gives "a%2Fb".
    hexescape::AppendEscaped(encoded, name, "%", hexescape::c_upper,
                             [](unsigned char c) { return !SafeChar(static_cast<char>(c)); });
    // Past 160 characters, the escaped name is cut and given a '~' with sixteen hex digits of the
    // unescaped name's hash, so long names with a common prefix keep apart.
    if (encoded.size() > c_maxNameChars) {
        char hash[24];
        std::snprintf(hash, sizeof(hash), "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        encoded = encoded.substr(0, c_maxNameChars) + hash;
    }
    return kind + "." + encoded + c_lockSuffix;
}

std::string KyLockPath::PathFor(const char* kind, const char* name)
{
    std::string problem;
    // An unusable directory is reported through Tell and gives an empty path.
    const std::string dir = StandinSettings::OwnerOnlyFolder(StandinSettings::c_lockDir, DefaultDirectory(), problem);
    if (dir.empty()) {
        StandinSettings::Tell(problem);
        return "";
    }
    // A null kind becomes "lock" and a null name becomes empty.
    return dir + "/" + FileNameFor(kind ? kind : "lock", name ? name : "");
}
