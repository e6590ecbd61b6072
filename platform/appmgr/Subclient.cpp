#include "appmgr/Subclient.h"

#include "sim/CallNames.h"

Subclient::Subclient(long long subclientId) : m_subclientId(subclientId) {}

int Subclient::getSubclientName(std::string& name, CXqError* err) const
{
    return readText(sim::call::Subclient::getSubclientName, "subclientName", name, err);
}

int Subclient::getOraBackupCopyInterface(int& value, CXqError* err) const
{
    int64_t v = 0;
    const int rc = readInt(sim::call::Subclient::getOraBackupCopyInterface, "oraBackupCopyInterface", v, err);
    if (rc != 0)
        return rc;
    value = static_cast<int>(v);
    return 0;
}

int Subclient::isAllowVssForSnapbackup(bool& allow, CXqError* err) const
{
    return readBool(sim::call::Subclient::isAllowVssForSnapbackup, "allowVssForSnapbackup", allow, err);
}

int Subclient::isSnapBackupEnabled(bool& enabled, CXqError* err) const
{
    return readBool(sim::call::Subclient::isSnapBackupEnabled, "snapBackupEnabled", enabled, err);
}

int Subclient::getEnableTableBrowse(bool& enabled, CXqError* err) const
{
    return readBool(sim::call::Subclient::getEnableTableBrowse, "enableTableBrowse", enabled, err);
}

int Subclient::getSnapEngineType(uint64_t& value, CXqError* err) const
{
    return readUInt(sim::call::Subclient::getSnapEngineType, "snapEngineType", value, err);
}
