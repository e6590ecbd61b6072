/*
 * Finds the job-results directory from the platform setting, falling back to the home directory's
 * JobResults leaf. It returns empty when both are missing.
 */
#include "info/KYPI_Dunmere.h"

#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"

namespace {
// The directory the installation configures, else this leaf of its home.
const char* const c_jobResultsValue = "sJobResultsDir";
const char* const c_jobResultsLeaf = "/JobResults";
}  // namespace

KYPI_Dunmere::KYPI_Dunmere() = default;

// The stand-in logs nothing.
KYPI_Dunmere::KYPI_Dunmere(EvEvent*) {}

KYPI_Dunmere::~KYPI_Dunmere() = default;

std::string KYPI_Dunmere::getJobResultsDirectory(const std::string& clientName) const
{
    std::string dir;
    if (!RegistryStore::Read(c_platformSection, c_jobResultsValue, dir) || dir.empty()) {
        const std::string home = getHomeDirectory();
        if (home.empty())
            return std::string();
        dir = home + c_jobResultsLeaf;
    }
    // Trailing slashes are stripped but a lone "/" is kept, so "/a/b//" becomes "/a/b". clientName
    // is not consulted.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}
