/*
 * Implements the subclient record. The simple getters each read one property through a
 * SubclientRecord keyed by the stored subclient id. getProperties instead builds the RAC property
 * list from the simulated stream table, adding at most one OracleRACDBProperty per phase, data
 * phase first and log phase second.
 */
#include "appmgr/Subclient.h"

#include "appmgr/OracleRACDBProperty.h"
#include "appmgr/PropertiesList.h"
#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/PropertiesListImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "appmgr/standin/SubclientImpl.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "sim/Simulation.h"

// The id is kept in Impl; the getters here read it as m_impl->m_subclientId, and derived classes
// read it through Subclient::Impl::Id.
Subclient::Subclient(long long subclientId) : m_impl(new Impl{subclientId}) {}

Subclient::~Subclient() = default;

int Subclient::getSubclientName(std::string& name, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readText(sim::call::Subclient::getSubclientName, "subclientName", name, err);
}

int Subclient::getOraBackupCopyInterface(int& value, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readInt(sim::call::Subclient::getOraBackupCopyInterface, "oraBackupCopyInterface", value, err);
}

int Subclient::isAllowVssForSnapbackup(bool& allow, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readBool(sim::call::Subclient::isAllowVssForSnapbackup, "allowVssForSnapbackup", allow, err);
}

int Subclient::isSnapBackupEnabled(bool& enabled, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readBool(sim::call::Subclient::isSnapBackupEnabled, "snapBackupEnabled", enabled, err);
}

int Subclient::getEnableTableBrowse(bool& enabled, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readBool(sim::call::Subclient::getEnableTableBrowse, "enableTableBrowse", enabled, err);
}

int Subclient::getProperties(PropertiesList& properties, CXqError* err) const
{
    const sim::CallName& call = sim::call::Subclient::getProperties;
    if (sim::Hit(call, {std::to_string(m_impl->m_subclientId)}) ||
        !sim::AppMgr().FindSubclient(m_impl->m_subclientId)) {
        AppMgrSetError(err, call.c_str(), "subclient properties not found");
        return -1;
    }
    // Cleared only once both checks pass, so a failed call leaves the caller's list as it was.
    properties.Clear();
    // The RAC properties of the two phases; a subclient without nodes of a phase has none for it.
    const struct {
        bool logPhase;
        const char* name;
    } phases[] = {{false, KY_ORACLE_RAC_DATA_PROPERTIES}, {true, KY_ORACLE_RAC_LOG_PROPERTIES}};
    for (const auto& phase : phases) {
        const std::vector<sim::SimRacStreams>* nodes =
            sim::Rac().SubclientStreams(m_impl->m_subclientId, phase.logPhase);
        // A phase is skipped only when no stream list exists; an empty list still yields an entry
        // with three empty lists.
        if (!nodes)
            continue;
        // Splits each node into the three parallel lists; nodes {5, 2 streams, priority 1} and {6,
        // 3, 2} give ids {5,6}, streams {2,3} and priorities {1,2}.
        std::vector<uint64_t> ids, streams, priorities;
        for (const auto& node : *nodes) {
            ids.push_back(node.instanceId);
            streams.push_back(node.streams);
            priorities.push_back(node.priority);
        }
        // The list takes ownership of the new property through the unique_ptr.
        PropertiesList::Impl::Add(
            properties, std::unique_ptr<ApplProperty>(new OracleRACDBProperty(phase.name, ids, streams, priorities)));
    }
    return 0;
}

int Subclient::getSnapEngineType(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(m_impl->m_subclientId)
        .readUInt(sim::call::Subclient::getSnapEngineType, "snapEngineType", value, err);
}
