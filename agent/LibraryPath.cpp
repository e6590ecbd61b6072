#include "agent/LibraryPath.h"

namespace {

const char c_separator = ':';

// Removes the entry that starts at `at`: through the next separator, or to the end.
void RemoveEntry(std::string& path, size_t at)
{
    const size_t end = path.find(c_separator, at);
    path.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// Whether `at` starts a whole entry of `path`.
bool EntryStart(const std::string& path, size_t at) { return at == 0 || path[at - 1] == c_separator; }

}  // namespace

std::string LibraryPath::Build(const std::string& current, const std::string& installDir, const std::string& oracleHome)
{
    const std::string base = installDir + c_separator;
    std::string path = current;

    // The install directory's entry goes first, once.
    size_t at = path.find(base);
    while (at != std::string::npos && !EntryStart(path, at))
        at = path.find(base, at + 1);
    if (at != 0) {
        if (at != std::string::npos)
            RemoveEntry(path, at);
        path.insert(0, base);
    }

    // The home's own entries go; matching whole entries only, so that a home
    // that is a prefix of another directory leaves that directory alone. The
    // entry right after the install directory is where the home's lib64 and
    // lib stand already.
    bool homeFirst = false;
    if (!oracleHome.empty()) {
        const std::string home = oracleHome;
        for (size_t from = path.size(); from > base.size();) {
            const size_t found = path.rfind(home, from - 1);
            if (found == std::string::npos || found < base.size())
                break;
            const size_t after = found + home.size();
            const bool wholeEntry =
                EntryStart(path, found) && (after == path.size() || path[after] == c_separator || path[after] == '/');
            if (found == base.size() && wholeEntry) {
                homeFirst = true;
                break;
            }
            if (wholeEntry)
                RemoveEntry(path, found);
            from = found;
        }
    }
    if (!homeFirst)
        path.insert(base.size(), oracleHome + "/lib64:" + oracleHome + "/lib:");
    return path;
}
