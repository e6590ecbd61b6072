/*
 * Holds the values the SAP-on-Oracle context reads from the job's records: the subclient's backup
 * device and, from the SAP instance, the BR*Tools executable folder, the data home and whether the
 * secure store is used. Each reader reports a failure through OperationFailures and stores what it
 * read in a member that the getters expose.
 */
#include "contexts/SAPOracleContext.h"

#include "appmgr/OracleBackpack.h"
#include "appmgr/SAPInstance.h"
#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"

namespace {

const char* const c_unit = "SAPOracleContext";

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
    const OperationFailures op("SAPOracleContext::SetBackupDeviceType",
                               "TAVError SAPOracleContext::SetBackupDeviceType()", nullptr, c_unit);
    // A failed query leaves the device unread: the failure below names it.
    int device = -1;
    // Without a subclient the device stays -1 and the call fails.
    if (OracleBackpack* subclient = GetOracleBackpack())
        subclient->getBackupDevice(device);
    // The value is stored before the check, so after a failed read the getter returns -1.
    m_backupDeviceType = device;
    if (device < 0)
        return op.Failure(ORA_MAKE_STRING("Failed to get backup device type from Sub-client properties"));
    return TAVError::Success();
}

TAVError SAPOracleContext::LoadInstPropsForOracleDerivedAgents(OracleInstance* instance)
{
    // A value the record does not hold keeps its preset (an empty folder is
    // refused below); a query that failed would connect without the secure
    // store the instance uses.
    const OperationFailures op(
        "SAPOracleContext::LoadInstPropsForOracleDerivedAgents",
        "virtual TAVError SAPOracleContext::LoadInstPropsForOracleDerivedAgents(OracleInstance*)",
        ctxfail::c_instanceProperty, c_unit);
    // A null instance, or one of another kind, fails the load.
    SAPInstance* sap = dynamic_cast<SAPInstance*>(instance);
    if (!sap)
        return op.Failure(ORA_MAKE_STRING("Failed to get SAP instance properties"));
    std::string dir;
    if (TAVError e = op.Read(sap->getSAPExeDir(dir), "getSAPExeDir"); e.IsError())
        return e;
    // Each value is stored as soon as it is read, so a later failure still leaves the earlier
    // member changed.
    m_sapExeDir = dir;
    // Cleared so that the data home never inherits the executable folder's value.
    dir.clear();
    if (TAVError e = op.Read(sap->getSAPDataHome(dir), "getSAPDataHome"); e.IsError())
        return e;
    m_sapDataHome = dir;
    if (m_sapExeDir.empty() || m_sapDataHome.empty())
        return op.Failure(ORA_MAKE_STRING("Empty values in SAP instance properties"));
    bool secureStore = m_useSecureStore;
    if (TAVError e = op.Read(sap->isUseSAPSecureStore(secureStore), "isUseSAPSecureStore"); e.IsError())
        return e;
    m_useSecureStore = secureStore;
    return TAVError::Success();
}
