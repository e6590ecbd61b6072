// What the application manager answers the SAP context for BR*Tools: the
// Oracle subclient's backup device and the SAP instance's folders and
// secure-store switch. The input is "key=value" lines, one per property (a
// key not given is not set): backupDevice, sapExeDir, sapDataHome,
// useSAPSecureStore. The context must make of each answer what its rule
// says, taking the answers as the records' own readers give them: the device
// is taken as read and refused when it is below 0 or unread (it then stays
// -1); the folders are taken whole and refused when either is empty; the
// switch is taken when set, kept when not, and an unreadable one fails.
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleBackpack.h"
#include "appmgr/SAPInstance.h"
#include "contexts/SAPOracleContext.h"
#include "event/EvEvent.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 2048;
const size_t c_maxLines = 8;
const uint64_t c_clientId = 2;
const long long c_instanceId = 20;
const long long c_subclientId = 21;

class Context : public SAPOracleContext {
public:
    Context()
    {
        SetEvent(&m_event);
        AllocateContextPrivate();
        AllocateOracleProp();
        m_subclient.reset(new OracleBackpack(c_subclientId));
    }

private:
    EvEvent m_event;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::map<std::string, std::string> values = fuzz::KeyValues(fuzz::Lines(data, size, c_maxLines));
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::SimInstance& instance = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_SAP_ORACLE, "PRD");
    sim::SimSubclient& subclient = sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    for (const auto& value : values) {
        if (value.first == "backupDevice")
            subclient.Set(value.first, value.second);
        else
            instance.Set(value.first, value.second);
    }

    // The answers as the records' readers give them.
    int device = -1;
    const bool deviceRead = OracleBackpack(c_subclientId).getBackupDevice(device) == c_propertyRead;
    const SAPInstance answers(c_instanceId);
    std::string exeDir;
    std::string dataHome;
    answers.getSAPExeDir(exeDir);
    answers.getSAPDataHome(dataHome);
    bool secureStore = false;
    const int secureStoreAnswer = answers.isUseSAPSecureStore(secureStore);

    Context context;
    const bool deviceTaken = !context.SetBackupDeviceType().IsError();
    Check(context.GetBackupDeviceType() == (deviceRead ? device : -1));
    Check(deviceTaken == (deviceRead && device >= 0));

    SAPInstance sap(c_instanceId);
    const bool loaded = !context.LoadInstPropsForOracleDerivedAgents(&sap).IsError();
    const bool folders = !exeDir.empty() && !dataHome.empty();
    Check(loaded == (folders && !PropertyQueryFailed(secureStoreAnswer)));
    if (loaded) {
        Check(context.GetSapExeDir() == exeDir && context.GetSapDataHome() == dataHome);
        Check(context.IsUseSecureStore() == (secureStoreAnswer == c_propertyRead && secureStore));
    } else if (!folders) {
        Check(!context.IsUseSecureStore());
    }
    return 0;
}
