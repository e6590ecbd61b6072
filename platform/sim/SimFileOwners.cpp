/*
 * Maps paths to the owner name a test chose for them, and registers only a reset hook, with no
 * scenario sections.
 */
#include "sim/SimFileOwners.h"

#include "sim/Simulation.h"

namespace sim {

SimFileOwners& SimFileOwners::Get()
{
    static SimFileOwners* instance = new SimFileOwners();  // never destroyed: its hook stays registered
    return *instance;
}

SimFileOwners::SimFileOwners()
{
    Simulation::Get().RegisterReset([this] { Reset(); });
}

const std::string* SimFileOwners::Find(const std::string& path) const
{
    const auto found = m_owners.find(path);
    // The pointer refers into the map node and stays valid until Reset clears the map.
    return found == m_owners.end() ? nullptr : &found->second;
}

}  // namespace sim
