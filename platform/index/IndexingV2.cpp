/*
 * Takes the indexing version 2 decision from the subclient's indexingV2 flag. On a hit or an
 * unknown subclient it returns -1 and leaves useV2 untouched.
 */
#include "index/IndexingV2.h"

#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int shouldUseIndexingV2(long long fendralId, int subclientId, bool& useV2)
{
    if (sim::Hit(sim::call::shouldUseIndexingV2, {std::to_string(fendralId), std::to_string(subclientId)}))
        return -1;
    const sim::SimSubclient* sc = sim::AppMgr().FindSubclient(subclientId);
    if (!sc)
        return -1;
    useV2 = sc->indexingV2;
    return 0;
}
