// A scenario file: every section loader of the simulated server gets what the
// file says; loading answers a text and never crashes.
#include <string>

#include "FuzzSupport.h"
#include "sim/Simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    sim::Simulation::Get().LoadScenarioText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
