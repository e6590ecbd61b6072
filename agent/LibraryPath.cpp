#include "agent/LibraryPath.h"

#include <algorithm>
#include <vector>

#include "common/PathList.h"

namespace {

// Whether `entry` is the home or lies in it: whole names only, so that a home
// that is a prefix of another folder leaves that folder alone.
bool OfHome(const std::string& entry, const std::string& home)
{
    return entry.compare(0, home.size(), home) == 0 && (entry.size() == home.size() || entry[home.size()] == '/');
}

}  // namespace

std::string LibraryPath::Build(const std::string& current, const std::string& installDir, const std::string& oracleHome)
{
    // Entries as the loader splits them, not text: an empty or relative one
    // the process was started with would make the tools search their current
    // folder.
    std::vector<std::string> entries = PathList::Entries(current);

    // The install directory's entry goes first, once.
    if (entries.empty() || entries.front() != installDir) {
        const auto found = std::find(entries.begin(), entries.end(), installDir);
        if (found != entries.end())
            entries.erase(found);
        entries.insert(entries.begin(), installDir);
    }

    // A home the loader would not read as that one folder (empty, relative,
    // holding ":", ";", a control byte or a name it replaces) names no folder
    // of the list: none is added or removed.
    if (!PathList::IsEntry(oracleHome))
        return PathList::Join(entries);

    // A home entry right after the install directory is where the home's
    // lib64 and lib stand already; every other entry of the home goes.
    const bool homeFirst = entries.size() > 1 && OfHome(entries[1], oracleHome);
    entries.erase(std::remove_if(entries.begin() + (homeFirst ? 2 : 1), entries.end(),
                                 [&](const std::string& entry) { return OfHome(entry, oracleHome); }),
                  entries.end());
    if (!homeFirst)
        entries.insert(entries.begin() + 1, {oracleHome + "/lib64", oracleHome + "/lib"});
    return PathList::Join(entries);
}
