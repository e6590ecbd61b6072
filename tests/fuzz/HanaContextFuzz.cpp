// The SAP HANA context: the agent executable reads and runs the job itself,
// so the context's own readers are empty by design and its one value is the
// support-package-stack number the executable hands it. No model of a parser
// is left to hold it to; what it must keep is that whatever the records of
// the job say (the input's "key=value" lines, set on the instance and the
// subclient), preparing it answers success and asks the application manager
// nothing, and a number handed to it (the input's first 4 bytes) is read back
// as given.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "contexts/SAPHanaContext.h"
#include "event/EvEvent.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 2048;
const size_t c_maxLines = 8;
const uint64_t c_clientId = 2;
const long long c_instanceId = 30;
const long long c_subclientId = 31;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    int version = 0;
    std::memcpy(&version, data, std::min(size, sizeof version));
    const std::map<std::string, std::string> values = fuzz::KeyValues(fuzz::Lines(data, size, c_maxLines));
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::SimInstance& instance = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_SAP_HANA, "HDB");
    sim::SimSubclient& subclient = sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    for (const auto& value : values) {
        instance.Set(value.first, value.second);
        subclient.Set(value.first, value.second);
    }

    EvEvent event;
    SAPHanaContext context;
    context.SetEvent(&event);
    context.SetAppType(KY_APPTYPE_SAP_HANA);
    context.SetInstanceId(static_cast<int>(c_instanceId));
    context.SetSubclientId(c_subclientId);
    const size_t callsBefore = sim::Simulation::Get().Calls().size();
    int streams = 0;
    Check(!context.PrepareContext().IsError() && !context.LoadInstance().IsError());
    Check(!context.FetchBackupOptions().IsError() && !context.GetRestoreStreams().IsError());
    Check(!context.GetTotalDataStreams(streams).IsError() && !context.GetTotalLogStreams(streams).IsError());
    Check(streams == 0 && context.GetObjectListToBrowse().empty());
    Check(sim::Simulation::Get().Calls().size() == callsBefore);
    Check(context.GetSPSVersion() == 0);
    context.SetSPSVersion(version);
    Check(context.GetSPSVersion() == version);
    return 0;
}
