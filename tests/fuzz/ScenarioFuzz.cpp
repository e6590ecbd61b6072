// A scenario file: every section loader of the simulated server gets what the
// file says; loading answers a text and never crashes, and every error it
// tells names the file and line.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "sim/SimScenarioJobs.h"
#include "sim/Simulation.h"

namespace {

const char* const c_origin = "fuzz.scenario";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    sim::ScenarioJobs::Reset();
    const std::string errors =
        sim::Simulation::Get().LoadScenarioText(std::string(reinterpret_cast<const char*>(data), size), c_origin);
    std::istringstream lines(errors);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        const bool more = count == sim::Simulation::c_maxScenarioErrors + 1 && !line.empty() && line[0] == '(';
        fuzz::Check(more || line.rfind(std::string(c_origin) + ":", 0) == 0);
    }
    fuzz::Check(count <= sim::Simulation::c_maxScenarioErrors + 1);
    return 0;
}
