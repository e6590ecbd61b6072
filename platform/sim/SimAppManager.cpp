/*
 * Holds the simulated server's application-manager records and fills them from scenario sections.
 * The single instance, built on first use, registers a reset hook and one loader per section name
 * with the simulation. Each record loader reads its Section's keys, uses Once so that an id given
 * twice in one file is refused, then stores the record through AddClient, AddInstance or
 * AddSubclient. Instance and subclient sections also take properties, which are checked against
 * the typed tables of PropertyTypes; ReadProperty and WriteProperty check names against the same
 * tables at run time. Reset empties every record between scenarios.
 */
#include "sim/SimAppManager.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "appmgr/KYAppType.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Lower(std::string text)
{
    // Each byte goes through unsigned char because std::tolower is undefined for negative char
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Application types are positive 32-bit numbers.
int AppType(const Section& v, int fallback = 0)
{
    // The range [0, INT32_MAX] keeps the cast to int lossless: "appType: 22" gives 22, while "-1"
    // records an error on the key's line and answers the fallback.
    return static_cast<int>(v.Number("appType", 0, INT32_MAX, fallback));
}

// The keys of an [instance] or [subclient] section beyond the record's own
// fields: each must be a property of the record, with a value of its type.
void LoadProperties(const Section& v, const std::string& kind, const std::vector<std::string>& fields,
                    std::map<std::string, std::string>& props)
{
    // Dereferenced without a check; the only callers here pass "instance" or "subclient", for
    // which PropertyTypes answers a table.
    const std::map<std::string, PropertyType>& types = *SimAppManager::PropertyTypes(kind);
    // ForEach counts every key as asked for, so no key of the section is reported later as
    // unknown; that is why an unknown name must be refused here.
    v.ForEach([&](const std::string& key, const std::string& value) {
        // The record's own fields were already read by the section's loader.
        if (std::find(fields.begin(), fields.end(), key) != fields.end())
            return;
        const auto type = types.find(key);
        if (type == types.end()) {
            v.Refuse(key, "unknown key");
            return;
        }
        // The parse only validates: the parsed number is dropped and the text as written is what
        // the property keeps.
        long long number = 0;
        bool flag = false;
        bool valid = true;
        switch (type->second) {
        case PropertyType::Text:
            break;
        case PropertyType::Flag:
            valid = ParseBool(value, flag);
            break;
        case PropertyType::Int32:
            valid = ParseNumber(value, number, INT32_MIN, INT32_MAX);
            break;
        case PropertyType::Int64:
            valid = ParseNumber(value, number);
            break;
        case PropertyType::Unsigned: {
            // The whole unsigned 64-bit range, with no sign.
            unsigned long long unsignedNumber = 0;
            valid = ParseCount(value, unsignedNumber);
            break;
        }
        }
        // A value that fails its type is not stored, and the refusal makes the section count as
        // failed.
        if (valid)
            props[key] = value;
        else
            v.Refuse(key, "\"" + value + "\" is not a value of this property");
    });
}

// An [instance] or [subclient] section's keys: the record's own fields and
// the properties of its kind.
SectionFormat WithProperties(std::vector<std::string> fields, const std::string& kind)
{
    // Every property name joins the record's fields, so the format accepts any property key read
    // through the section.
    for (const auto& property : *SimAppManager::PropertyTypes(kind))
        fields.push_back(property.first);
    return SectionFormat(std::move(fields));
}

// A name of a section of names of the server's choosing, given once in a file.
bool NameOnce(const Section& v, const std::string& name) { return v.Once(name, name, "\"" + name + "\""); }

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimAppManager::Get(), true);

}  // namespace

// The first call runs the constructor, which registers the sections; g_registered makes that call
// during static initialization.
SimAppManager& SimAppManager::Get()
{
    static SimAppManager* instance = new SimAppManager();  // never destroyed, like the simulation
    return *instance;
}

SimAppManager::SimAppManager()
{
    Simulation& s = Simulation::Get();
    // A simulation reset empties these records along with the rest of the simulated state.
    s.RegisterReset([this] { Reset(); });
    s.RegisterSection("client", {"id", "name", "host", "vhHost", "rac", "cloud", "proxyHome", "release"},
                      [this](const Section& v) {
                          const unsigned long long id = v.Unsigned("id");
                          // Once is consulted only when no read has failed; for a repeated id it
                          // records the error and the loader returns, so the first [client] with
                          // that id stays as it was.
                          if (!v.Failed() && !v.Once("id", std::to_string(id), "client " + std::to_string(id)))
                              return;
                          // AddClient reuses an existing entry of that id, and each read below
                          // passes the field's current value as fallback, so a key left out keeps
                          // the default (rac false, releaseId 11).
                          SimClient& c = AddClient(id, v.Text("name"), v.Text("host"));
                          c.vhHostName = v.Text("vhHost");
                          c.rac = v.Flag("rac", c.rac);
                          c.cloudDatabase = v.Flag("cloud", c.cloudDatabase);
                          c.proxyOracleHome = v.Text("proxyHome");
                          c.releaseId = v.Int64("release", c.releaseId);
                      });
    // Captured by value into the loader, because this vector ends with the constructor.
    const std::vector<std::string> instanceFields = {"id", "client", "appType", "name", "kind"};
    s.RegisterSection("instance", WithProperties(instanceFields, "instance"), [this, instanceFields](const Section& v) {
        const int64_t id = v.Id("id");
        if (!v.Failed() && !v.Once("id", std::to_string(id), "instance " + std::to_string(id)))
            return;
        // An absent kind gives an empty text, and KindOf then derives the kind from the
        // application type.
        SimInstance& i = AddInstance(id, v.Unsigned("client"), AppType(v), v.Text("name"),
                                     v.Word("kind", {"oracle", "sap", "saphana", "documentum", "mysql", "db2"}, ""));
        // Properties go into the stored record, after it is added; property keys from earlier
        // values that this section does not give are kept.
        LoadProperties(v, "instance", instanceFields, i.props);
    });
    const std::vector<std::string> subclientFields = {"id", "instance", "client", "appType", "fendral", "indexingV2"};
    s.RegisterSection("subclient", WithProperties(subclientFields, "subclient"),
                      [this, subclientFields](const Section& v) {
                          const int64_t id = v.Id("id");
                          if (!v.Failed() && !v.Once("id", std::to_string(id), "subclient " + std::to_string(id)))
                              return;
                          // The current clientId and appType serve as fallbacks, so absent keys
                          // leave them 0, which the header reads as taken from the instance.
                          SimSubclient& sc = AddSubclient(id, v.Id("instance"));
                          sc.clientId = v.Unsigned("client", ULLONG_MAX, sc.clientId);
                          sc.appType = AppType(v, sc.appType);
                          sc.fendralId = v.Id("fendral");
                          sc.indexingV2 = v.Flag("indexingV2", sc.indexingV2);
                          LoadProperties(v, "subclient", subclientFields, sc.props);
                      });
    s.RegisterSection(
        "racnode",
        {"instance", "id", "client", "status", "name", "home", "osUser", "user", "password", "service", "tnsAdmin"},
        [this](const Section& v) {
            const int64_t instanceId = v.Id("instance");
            OracleRacInstanceInfo node;
            node.m_instanceId = v.Unsigned("id");
            // The identity joins instance id and node id with a space, so node 1 of instance 7 ("7
            // 1") and node 1 of instance 8 ("8 1") are both accepted.
            if (!v.Failed() &&
                !v.Once("id", std::to_string(instanceId) + " " + std::to_string(node.m_instanceId),
                        "node " + std::to_string(node.m_instanceId) + " of instance " + std::to_string(instanceId)))
                return;
            SimInstance* rac = FindInstance(instanceId);
            if (!rac)  // a node list given before its database: the database is a RAC one
                rac = &AddInstance(instanceId, 0, KY_APPTYPE_ORACLE_RAC, "");
            node.m_clientId = v.Unsigned("client");
            node.m_status = v.Unsigned("status", ULLONG_MAX, 90);
            node.m_instanceName = v.Text("name");
            node.m_oracleHome = v.Text("home");
            node.m_oraOSUser = v.Text("osUser");
            node.m_connectUser = v.Text("user");
            node.m_connectPassword = v.Text("password");
            node.m_connectService = v.Text("service");
            node.m_tnsAdmin = v.Text("tnsAdmin");
            // Nodes are appended in the order their sections appear; a repeated node was refused
            // above before reaching here.
            rac->racNodes.push_back(node);
        });
    s.RegisterSection("fendral", {"id", "number"}, [this](const Section& v) {
        const int64_t id = v.Id("id");
        // Both keys are read before the check, so each counts as asked for even when the id turns
        // out to be repeated.
        const uint64_t number = v.Unsigned("number");
        if (!v.Failed() && v.Once("id", std::to_string(id), "fendral " + std::to_string(id)))
            SetFendralNumber(id, number);
    });
    // Global parameters and tuning values are names of the server's choosing.
    s.RegisterSection("globalparam", SectionFormat::OwnNames(), [this](const Section& v) {
        // The identity is the name itself: the same name in a second [globalparam] section of a
        // file is refused and the first value stays.
        v.ForEach([this, &v](const std::string& name, const std::string& value) {
            if (NameOnce(v, name))
                m_globalParams[name] = value;
        });
    });
    s.RegisterSection("tuning", SectionFormat::OwnNames(), [this](const Section& v) {
        // Once keys its records by section name, so a tuning name and a global parameter of the
        // same name do not clash.
        v.ForEach([this, &v](const std::string& name, const std::string& value) {
            if (NameOnce(v, name))
                m_tuning[name] = value;
        });
    });
    s.RegisterSection("phasecheck", {"data", "logs"}, [this](const Section& v) {
        // Has comes first, so a key left out keeps the phase's earlier skip; data is phase 4 and
        // logs phase 5, as PhaseSkip reads them.
        if (v.Has("data") && NameOnce(v, "data"))
            m_phaseSkip[4] = v.Int64("data");
        if (v.Has("logs") && NameOnce(v, "logs"))
            m_phaseSkip[5] = v.Int64("logs");
    });
}

// Test-set procedures, tuning answers and phase skips are cleared too, so a test sets them again
// after each reset.
void SimAppManager::Reset()
{
    m_clients.clear();
    m_instances.clear();
    m_subclients.clear();
    m_globalParams.clear();
    m_fendralNumbers.clear();
    m_procedures.clear();
    m_tuning.clear();
    m_tuningNoValue.clear();
    m_tuningAsked.clear();
    m_tuningAnswer.clear();
    m_tuningAnswerSet = false;
    m_phaseSkip.clear();
}

// std::map keeps element addresses across later inserts, so the returned reference stays valid
// until a Reset; fields not passed here, such as the ports, keep their values.
SimClient& SimAppManager::AddClient(uint64_t id, const std::string& name, const std::string& hostName)
{
    SimClient& c = m_clients[id];
    c.id = id;
    c.name = name;
    c.hostName = hostName;
    return c;
}

SimInstance& SimAppManager::AddInstance(int64_t id, uint64_t clientId, int appType, const std::string& name,
                                        const std::string& kind)
{
    SimInstance& i = m_instances[id];
    i.id = id;
    i.clientId = clientId;
    i.appType = appType;
    i.name = name;
    i.kind = kind;
    return i;
}

SimSubclient& SimAppManager::AddSubclient(int64_t id, int64_t instanceId)
{
    SimSubclient& sc = m_subclients[id];
    sc.id = id;
    sc.instanceId = instanceId;
    return sc;
}

SimClient* SimAppManager::FindClient(uint64_t id)
{
    auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : &it->second;
}

SimClient* SimAppManager::FindClientByName(const std::string& name)
{
    // An empty name matches nothing, even a client whose name is empty; otherwise the first match
    // in id order wins.
    if (name.empty())
        return nullptr;
    for (auto& kv : m_clients)
        if (kv.second.name == name)
            return &kv.second;
    return nullptr;
}

SimClient* SimAppManager::FindClientByHost(const std::string& hostName)
{
    if (hostName.empty())
        return nullptr;
    for (auto& kv : m_clients)
        if (Lower(kv.second.hostName) == Lower(hostName))
            return &kv.second;
    return nullptr;
}

SimInstance* SimAppManager::FindInstance(int64_t id)
{
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

SimSubclient* SimAppManager::FindSubclient(int64_t id)
{
    auto it = m_subclients.find(id);
    return it == m_subclients.end() ? nullptr : &it->second;
}

SimInstance* SimAppManager::FindInstanceByName(uint64_t clientId, int appType, const std::string& name)
{
    // All three must match exactly; the first match in id order is returned.
    for (auto& kv : m_instances)
        if (kv.second.clientId == clientId && kv.second.appType == appType && kv.second.name == name)
            return &kv.second;
    return nullptr;
}

SimInstance* SimAppManager::FindDocumentumInstanceByDb(uint64_t clientId, const std::string& dbName)
{
    for (auto& kv : m_instances) {
        SimInstance& i = kv.second;
        auto sid = i.props.find("oracleSid");
        // KindOf is used, so an instance with no kind but the matching application type is also
        // found.
        if (i.clientId == clientId && KindOf(i) == "documentum" && sid != i.props.end() && sid->second == dbName)
            return &i;
    }
    return nullptr;
}

const SimSubclient* SimAppManager::FindCommandLineSubclient(int64_t instanceId) const
{
    for (const auto& kv : m_subclients) {
        auto it = kv.second.props.find("commandLine");
        bool set = false;
        // The property must parse as true: "0", "no" or an unparsable text skips the subclient;
        // the first match in id order wins.
        if (kv.second.instanceId == instanceId && it != kv.second.props.end() && ParseBool(it->second, set) && set)
            return &kv.second;
    }
    return nullptr;
}

std::vector<const SimInstance*> SimAppManager::InstancesOf(uint64_t clientId, int appType) const
{
    std::vector<const SimInstance*> found;
    // Map iteration yields the instances in ascending id.
    for (const auto& kv : m_instances)
        if (kv.second.clientId == clientId && kv.second.appType == appType)
            found.push_back(&kv.second);
    return found;
}

std::string SimAppManager::KindOf(const SimInstance& instance)
{
    if (!instance.kind.empty())
        return instance.kind;
    // Any other application type, 0 included, counts as "oracle".
    switch (instance.appType) {
    case KY_APPTYPE_SAP_ORACLE:
    case KY_APPTYPE_SAP_ORACLE_SAPDB:
        return "sap";
    case KY_APPTYPE_SAP_HANA:
        return "saphana";
    case KY_APPTYPE_DOCUMENTUM:
        return "documentum";
    case KY_APPTYPE_MYSQL:
        return "mysql";
    default:
        return "oracle";
    }
}

std::map<std::string, std::string>* SimAppManager::Properties(const std::string& kind, int64_t ownerId)
{
    // An unknown kind, or an owner id with no record, answers null.
    if (kind == "instance") {
        if (SimInstance* i = FindInstance(ownerId))
            return &i->props;
    } else if (kind == "subclient") {
        if (SimSubclient* sc = FindSubclient(ownerId))
            return &sc->props;
    }
    return nullptr;
}

const std::map<std::string, PropertyType>* SimAppManager::PropertyTypes(const std::string& kind)
{
    using T = PropertyType;
    // Built once on the first call; LoadProperties, WithProperties and Carried all check names
    // against these tables.
    static const std::map<std::string, PropertyType> instance = {
        {"active", T::Flag},
        {"archiveLogMode", T::Flag},
        {"backupSetting", T::Unsigned},
        {"cdbInstance", T::Flag},
        {"connectPassword", T::Text},
        {"connectService", T::Text},
        {"connectUser", T::Text},
        {"dataGuardBackupSetting", T::Text},
        {"databaseName", T::Text},
        {"databaseRole", T::Text},
        {"dbClientId", T::Unsigned},
        {"dbUniqueName", T::Text},
        {"dumpSweepSchedule", T::Int32},
        {"lastBackupSize", T::Unsigned},
        {"lastLogDumpInfo", T::Text},
        {"lastSyncTime", T::Unsigned},
        {"onDemand", T::Flag},
        {"oracleBackupRole", T::Int32},
        {"oracleHome", T::Text},
        {"oracleSid", T::Text},
        {"oracleUser", T::Text},
        {"oracleVersion", T::Text},
        {"rmanCatalogPassword", T::Text},
        {"rmanCatalogService", T::Text},
        {"rmanCatalogUser", T::Text},
        {"rollbackSegments", T::Text},
        {"sapDataHome", T::Text},
        {"sapExeDir", T::Text},
        {"sbtLibName", T::Text},
        {"storageType", T::Unsigned},
        {"tnsAdmin", T::Text},
        {"unixUser", T::Text},
        {"useRmanCatalog", T::Flag},
        {"useSAPSecureStore", T::Flag},
        {"walletAuthentication", T::Flag},
    };
    static const std::map<std::string, PropertyType> subclient = {
        {"allowVssForSnapbackup", T::Flag},
        {"backupArchiveLog", T::Flag},
        {"backupControlFiles", T::Flag},
        {"backupDB", T::Flag},
        {"backupDevice", T::Int32},
        {"backupFTI", T::Flag},
        {"backupLOSDelayMin", T::Unsigned},
        {"backupLOSMaxTriesMin", T::Unsigned},
        {"backupLOSMaxTriesSec", T::Unsigned},
        {"backupLOSSleepTimeMin", T::Unsigned},
        {"backupLOSSleepTimeSec", T::Unsigned},
        {"backupLOSWarning", T::Unsigned},
        {"backupMode", T::Int32},
        {"backupSA", T::Flag},
        {"backupSPFile", T::Int32},
        {"backupSetId", T::Int64},
        {"commandLine", T::Flag},
        {"controlFileBackup", T::Flag},
        {"dataArchiveGroup", T::Unsigned},
        {"dataBackupStreams", T::Int32},
        {"dataBkpStream", T::Int32},
        {"disableSwitch", T::Int32},
        {"enableTableBrowse", T::Flag},
        {"imageCopyDir", T::Text},
        {"indexArchiveGroup", T::Unsigned},
        {"lightOutScript", T::Flag},
        {"logBackupStreams", T::Int32},
        {"logBkpStream", T::Int32},
        {"mergeIncrementalsImageCopy", T::Flag},
        {"onlineFull", T::Flag},
        {"oraBackupCopyInterface", T::Int32},
        {"protectBkupRecoveryArea", T::Flag},
        {"skipReadOnly", T::Int32},
        {"snapBackupEnabled", T::Flag},
        {"snapEngineType", T::Unsigned},
        {"snapImageCopy", T::Flag},
        {"spFileBackup", T::Flag},
        {"sqlIntegrityCheck", T::Flag},
        {"startupPFilePath", T::Text},
        {"subclientName", T::Text},
        {"useBackupArchiveLogDests", T::Flag},
        {"useSQLConnect", T::Flag},
        {"validate", T::Int32},
    };
    if (kind == "instance")
        return &instance;
    if (kind == "subclient")
        return &subclient;
    // Carried treats this null as a name no record carries.
    return nullptr;
}

namespace {

// A stand-in that names a property its record does not carry has a typo: say so.
bool Carried(const std::string& kind, const std::string& key)
{
    const std::map<std::string, PropertyType>* types = SimAppManager::PropertyTypes(kind);
    if (types && types->count(key))
        return true;
    Simulation::Get().Log({"Error", -1, "SimAppManager", "no " + kind + " property is named " + key});
    return false;
}

}  // namespace

bool SimAppManager::WriteProperty(const std::string& kind, int64_t ownerId, const std::string& key,
                                  const std::string& value)
{
    std::map<std::string, std::string>* props = Properties(kind, ownerId);
    // The record is checked first, so a missing record answers false without logging; only an
    // unknown name is logged. The value is stored without being checked against its PropertyType.
    if (!props || !Carried(kind, key))
        return false;
    (*props)[key] = value;
    return true;
}

bool SimAppManager::ReadProperty(const std::string& kind, int64_t ownerId, const std::string& key, std::string& value)
{
    const std::map<std::string, std::string>* props = Properties(kind, ownerId);
    // False in three cases: no such record, a name not carried (logged), or a carried property
    // that is not set (not logged).
    if (!props || !Carried(kind, key))
        return false;
    auto it = props->find(key);
    if (it == props->end())
        return false;
    value = it->second;
    return true;
}

bool SimAppManager::FendralNumber(int64_t fendralId, uint64_t& number) const
{
    const auto it = m_fendralNumbers.find(fendralId);
    // On false, `number` is left unchanged; GlobalParam does the same with `value`.
    if (it == m_fendralNumbers.end())
        return false;
    number = it->second;
    return true;
}

bool SimAppManager::GlobalParam(const std::string& name, std::string& value) const
{
    auto it = m_globalParams.find(name);
    if (it == m_globalParams.end())
        return false;
    value = it->second;
    return true;
}

const SimAppManager::StoredProcedure* SimAppManager::FindStoredProcedure(unsigned int requestId) const
{
    auto it = m_procedures.find(requestId);
    return it == m_procedures.end() ? nullptr : &it->second;
}

int64_t SimAppManager::PhaseSkip(int phase) const
{
    auto it = m_phaseSkip.find(phase);
    // A phase never set answers 0.
    return it == m_phaseSkip.end() ? 0 : it->second;
}

}  // namespace sim
