/*
 * Returns the snapshot mount path from sim::Snapshots(), or an empty string on a hit. The three
 * names serve only as arguments to sim::Hit.
 */
#include "info/KYPI_Production.h"

#include "sim/CallNames.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"

std::string KYPI_Production::RegisterProductionDataMount(const std::string& functionName,
                                                         const std::string& libraryName,
                                                         const std::string& cleanupFunction)
{
    if (sim::Hit(sim::call::KYPI_Production::RegisterProductionDataMount, {functionName, libraryName, cleanupFunction}))
        return std::string();
    return sim::Snapshots().MountPath();
}
