#include "contexts/SAPOracleContext.h"

#include "appmgr/OracleBackpack.h"
#include "appmgr/SAPInstance.h"
#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/ValueReads.h"

namespace {

const char* const c_unit = "SAPOracleContext";
const char* const c_loadSig = "virtual TAVError SAPOracleContext::LoadInstPropsForOracleDerivedAgents(OracleInstance*)";
const char* const c_loadOp = "LoadInstPropsForOracleDerivedAgents";

}  // namespace

SAPOracleContext::SAPOracleContext() : m_useSecureStore(false), m_backupDeviceType(-1) {}

SAPOracleContext::~SAPOracleContext() = default;

TAVError SAPOracleContext::CheckIfNothingToRestore(bool& goAhead)
{
    goAhead = true;
    return TAVError::Success();
}

TAVError SAPOracleContext::SetBackupDeviceType()
{
    // A failed query leaves the device unread: the failure below names it.
    int device = -1;
    if (OracleBackpack* subclient = GetOracleBackpack())
        subclient->getBackupDevice(device);
    m_backupDeviceType = device;
    if (device < 0)
        return ctxfail::TextAt(c_unit, true, "SetBackupDeviceType", "TAVError SAPOracleContext::SetBackupDeviceType()",
                               __LINE__,
                               ORA_MAKE_STRING("Failed to get backup device type from Sub-client properties"));
    return TAVError::Success();
}

TAVError SAPOracleContext::LoadInstPropsForOracleDerivedAgents(OracleInstance* instance)
{
    SAPInstance* sap = dynamic_cast<SAPInstance*>(instance);
    if (!sap)
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("Failed to get SAP instance properties"));
    // A value the record does not hold keeps its preset (an empty folder is
    // refused below); a query that failed would connect without the secure
    // store the instance uses.
    const ValueReads reads(c_loadOp, c_loadSig, ctxfail::c_instanceProperty, c_unit);
    std::string dir;
    ORA_READ_OR_RETURN(reads, sap->getSAPExeDir(dir), "getSAPExeDir");
    m_sapExeDir = dir;
    dir.clear();
    ORA_READ_OR_RETURN(reads, sap->getSAPDataHome(dir), "getSAPDataHome");
    m_sapDataHome = dir;
    if (m_sapExeDir.empty() || m_sapDataHome.empty())
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("Empty values in SAP instance properties"));
    bool secureStore = m_useSecureStore;
    ORA_READ_OR_RETURN(reads, sap->isUseSAPSecureStore(secureStore), "isUseSAPSecureStore");
    m_useSecureStore = secureStore;
    return TAVError::Success();
}
