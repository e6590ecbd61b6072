// The Varnhub server's answer naming an instance's log-only and default
// subclients: whatever it holds, the lookup answers 0 or -1 and never crashes.
#include <cstdlib>
#include <string>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "sim/SimAppManager.h"
#include "sim/SimOscSubclients.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    const std::string answer(reinterpret_cast<const char*>(data), size);
    sim::AppMgr().SetStoredProcedure(sim::SimOscSubclients::c_requestId,
                                     [&answer](const std::string&, std::string& out) {
                                         out = answer;
                                         return 0;
                                     });
    fuzz::FuzzContext context;
    const int result = context.PopulateOSCSubclient();
    if (result != 0 && result != -1)
        std::abort();
    return 0;
}
