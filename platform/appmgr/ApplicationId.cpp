/*
 * Resolves the subclient an application id names against the simulated application manager, and
 * from it the instance, client, backup set, application type and archive groups. Each query first
 * checks for an armed failure of its call name, then looks the subclient up through Record. Any
 * miss records an error in err and answers -1 or null. The instance, client and backup set objects
 * are owned by Impl and replaced on each successful call, which frees the earlier object.
 * getSubclient instead hands a new object to the caller.
 */
#include "appmgr/ApplicationId.h"

#include "appmgr/BackupSet.h"
#include "appmgr/DB2Instance.h"
#include "appmgr/DocumentumInstance.h"
#include "appmgr/DocumentumSubclient.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/MySqlInstance.h"
#include "appmgr/OracleBackpack.h"
#include "appmgr/SAPHANAInstance.h"
#include "appmgr/SAPInstance.h"
#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace {

// The subclient record an application id names, or null.
sim::SimSubclient* Record(long long fendralId, long long subclientId)
{
    sim::SimSubclient* sc = sim::AppMgr().FindSubclient(subclientId);
    // A subclient bound to another fendral id counts as not found, while a record with fendral id
    // 0 matches any. For example, records with 0 or 7 match a lookup with 7, but a record with 8
    // does not.
    if (sc && sc->fendralId != 0 && sc->fendralId != fendralId)
        return nullptr;
    return sc;
}

const char* ArchiveGroupKey(KYArchiveGroupType type)
{
    // Any type other than the index group reads the data group's key.
    return type == KY_INDEX_ARCHIVE_GROUP ? "indexArchiveGroup" : "dataArchiveGroup";
}

int AppTypeOf(const sim::SimSubclient& sc)
{
    // The subclient's own type wins. A 0 type falls back to its instance's type, and the answer is
    // 0 again when the instance is missing.
    if (sc.appType)
        return sc.appType;
    const sim::SimInstance* i = sim::AppMgr().FindInstance(sc.instanceId);
    return i ? i->appType : 0;
}

}  // namespace

struct ApplicationId::Impl {
    long long m_fendralId;
    long long m_subclientId;
    std::unique_ptr<Instance> m_instance;
    std::unique_ptr<KYClient> m_client;
    std::unique_ptr<BackupSet> m_backupSet;
};

ApplicationId::ApplicationId(long long fendralId, long long subclientId)
    : m_impl(new Impl{fendralId, subclientId, nullptr, nullptr, nullptr})
{}

ApplicationId::~ApplicationId() = default;

long long ApplicationId::getAppId() const { return m_impl->m_subclientId; }

int ApplicationId::getApplicationId(CXqError* err)
{
    // An armed failure short-circuits, so the record is not looked up; both cases give the same
    // error text.
    if (sim::Hit(sim::call::ApplicationId::getApplicationId,
                 {std::to_string(m_impl->m_fendralId), std::to_string(m_impl->m_subclientId)}) ||
        !Record(m_impl->m_fendralId, m_impl->m_subclientId)) {
        AppMgrSetError(err, "ApplicationId::getApplicationId", "application id not found");
        return -1;
    }
    return 0;
}

int ApplicationId::getAppType(uint64_t& appType, CXqError* err) const
{
    const sim::SimSubclient* sc = nullptr;
    // With an armed failure sc stays null, and the call fails just as it does for a missing
    // record.
    if (!sim::Hit(sim::call::ApplicationId::getAppType, {std::to_string(m_impl->m_subclientId)}))
        sc = Record(m_impl->m_fendralId, m_impl->m_subclientId);
    if (!sc) {
        AppMgrSetError(err, "ApplicationId::getAppType", "application id not found");
        return -1;
    }
    // Narrowing through uint32_t keeps only the low 32 bits and leaves the high half of appType
    // zero.
    appType = static_cast<uint32_t>(AppTypeOf(*sc));
    return 0;
}

Instance* ApplicationId::getInstance(CXqError* err)
{
    const sim::SimSubclient* sc = nullptr;
    if (!sim::Hit(sim::call::ApplicationId::getInstance, {std::to_string(m_impl->m_subclientId)}))
        sc = Record(m_impl->m_fendralId, m_impl->m_subclientId);
    // A subclient whose instance record is missing fails like a missing subclient.
    const sim::SimInstance* record = sc ? sim::AppMgr().FindInstance(sc->instanceId) : nullptr;
    if (!record) {
        AppMgrSetError(err, "ApplicationId::getInstance", "instance not found");
        return nullptr;
    }
    const std::string kind = sim::SimAppManager::KindOf(*record);
    Instance* made = nullptr;
    // Any kind not listed here, Oracle included, is made an OracleInstance.
    if (kind == "sap")
        made = new SAPInstance(record->id);
    else if (kind == "saphana")
        made = new SAPHANAInstance(record->id);
    else if (kind == "documentum")
        made = new DocumentumInstance(record->id);
    else if (kind == "mysql")
        made = new MySqlInstance(record->id);
    else if (kind == "db2")
        made = new DB2Instance(record->id);
    else
        made = new OracleInstance(record->id);
    // The previous instance is freed only on this success path; a failed call leaves it in place.
    m_impl->m_instance.reset(made);
    return made;
}

KYClient* ApplicationId::getClient(CXqError* err)
{
    const sim::SimSubclient* sc = nullptr;
    if (!sim::Hit(sim::call::ApplicationId::getClient, {std::to_string(m_impl->m_subclientId)}))
        sc = Record(m_impl->m_fendralId, m_impl->m_subclientId);
    uint64_t clientId = 0;
    if (sc) {
        clientId = sc->clientId;
        // A subclient without its own client id takes its instance's. A final id of 0, or a client
        // unknown to the manager, fails.
        if (!clientId)
            if (const sim::SimInstance* i = sim::AppMgr().FindInstance(sc->instanceId))
                clientId = i->clientId;
    }
    if (!clientId || !sim::AppMgr().FindClient(clientId)) {
        AppMgrSetError(err, "ApplicationId::getClient", "client not found");
        return nullptr;
    }
    m_impl->m_client.reset(new KYClient(clientId));
    return m_impl->m_client.get();
}

Subclient* ApplicationId::getSubclient(CXqError* err) const
{
    const sim::SimSubclient* sc = nullptr;
    if (!sim::Hit(sim::call::ApplicationId::getSubclient, {std::to_string(m_impl->m_subclientId)}))
        sc = Record(m_impl->m_fendralId, m_impl->m_subclientId);
    if (!sc) {
        AppMgrSetError(err, "ApplicationId::getSubclient", "subclient not found");
        return nullptr;
    }
    // Every database served by an Oracle agent carries the Oracle properties.
    switch (AppTypeOf(*sc)) {
    case KY_APPTYPE_DOCUMENTUM:
        return new DocumentumSubclient(sc->id);
    case KY_APPTYPE_SAP_HANA:
        return new Subclient(sc->id);
    // Every other type, including 0 for an unresolved type, gets an OracleBackpack.
    default:
        return new OracleBackpack(sc->id);
    }
}

int ApplicationId::getArchiveGroup(int32_t scope, int32_t copy, KYArchiveGroupType type, uint64_t& group,
                                   CXqError* err) const
{
    const sim::CallName& call = sim::call::ApplicationId::getArchiveGroup;
    std::string text;
    unsigned long long value = 0;
    // The chain stops at the first failing step: an armed failure, a missing record, an unset
    // property, or a value that is not an unsigned number. scope and copy only form part of the
    // armed-failure key.
    if (sim::Hit(call, {std::to_string(m_impl->m_subclientId), std::to_string(scope), std::to_string(copy),
                        std::to_string(type)}) ||
        !Record(m_impl->m_fendralId, m_impl->m_subclientId) ||
        !sim::AppMgr().ReadProperty("subclient", m_impl->m_subclientId, ArchiveGroupKey(type), text) ||
        !sim::ParseUnsigned(text, value)) {
        AppMgrSetError(err, call.c_str(), "archive group not found");
        return -1;
    }
    group = value;
    return 0;
}

int ApplicationId::setArchiveGroup(KYArchiveGroupType type, int32_t group, CXqError* err)
{
    // The index group has a call name of its own, so a failure can be armed for one group type
    // alone.
    const sim::CallName& call = type == KY_INDEX_ARCHIVE_GROUP ? sim::call::ApplicationId::setIndexArchiveGroup
                                                               : sim::call::ApplicationId::setArchiveGroup;
    // The group is stored as decimal text under the same key that getArchiveGroup reads back.
    if (sim::Hit(call, {std::to_string(m_impl->m_subclientId), std::to_string(type), std::to_string(group)}) ||
        !Record(m_impl->m_fendralId, m_impl->m_subclientId) ||
        !sim::AppMgr().WriteProperty("subclient", m_impl->m_subclientId, ArchiveGroupKey(type),
                                     std::to_string(group))) {
        AppMgrSetError(err, call.c_str(), "archive group not changed");
        return -1;
    }
    return 0;
}

int ApplicationId::setIndexArchiveGroup(int32_t group, CXqError* err)
{
    return setArchiveGroup(KY_INDEX_ARCHIVE_GROUP, group, err);
}

BackupSet* ApplicationId::getBackupSet(CXqError* err)
{
    const sim::SimSubclient* sc = nullptr;
    if (!sim::Hit(sim::call::ApplicationId::getBackupSet, {std::to_string(m_impl->m_subclientId)}))
        sc = Record(m_impl->m_fendralId, m_impl->m_subclientId);
    // When sc is null the iterator is default-made and never used, because !sc is tested first.
    auto it = sc ? sc->props.find("backupSetId") : std::map<std::string, std::string>::const_iterator();
    long long id = 0;
    if (!sc || it == sc->props.end() || !sim::ParseNumber(it->second, id)) {
        AppMgrSetError(err, "ApplicationId::getBackupSet", "no backup set");
        return nullptr;
    }
    // The backup set keeps the subclient id and the parsed id. The previous backup set is freed
    // only when this call succeeds.
    m_impl->m_backupSet.reset(new BackupSet(m_impl->m_subclientId, id));
    return m_impl->m_backupSet.get();
}
