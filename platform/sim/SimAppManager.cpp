#include "sim/SimAppManager.h"

#include <algorithm>
#include <cctype>

#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

long long Number(const Section& section, const std::string& key, long long fallback = 0)
{
    auto it = section.find(key);
    if (it == section.end() || it->second.empty())
        return fallback;
    long long value = 0;  // a value that is not a number loads as 0
    ParseNumber(it->second, value);
    return value;
}

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimAppManager::Get(), true);

}  // namespace

bool ParseBool(const std::string& text, bool& value)
{
    const std::string t = Lower(text);
    if (t == "1" || t == "true" || t == "y" || t == "yes") {
        value = true;
        return true;
    }
    if (t == "0" || t == "false" || t == "n" || t == "no") {
        value = false;
        return true;
    }
    return false;
}

SimAppManager& SimAppManager::Get()
{
    static SimAppManager* instance = new SimAppManager();  // never destroyed, like the simulation
    return *instance;
}

SimAppManager::SimAppManager()
{
    Simulation& s = Simulation::Get();
    s.RegisterReset([this] { Reset(); });
    s.RegisterSection("client", [this](const Section& v) {
        SimClient& c = AddClient(Number(v, "id"), Text(v, "name"), Text(v, "host"));
        c.vhHostName = Text(v, "vhHost");
        bool rac = false;
        if (ParseBool(Text(v, "rac"), rac))
            c.rac = rac;
        bool cloud = false;
        if (ParseBool(Text(v, "cloud"), cloud))
            c.cloudDatabase = cloud;
        c.proxyOracleHome = Text(v, "proxyHome");
        c.releaseId = Number(v, "release", c.releaseId);
    });
    s.RegisterSection("instance", [this](const Section& v) {
        SimInstance& i = AddInstance(Number(v, "id"), Number(v, "client"), static_cast<int>(Number(v, "appType")),
                                     Text(v, "name"), Text(v, "kind"));
        for (const auto& kv : v)
            if (kv.first != "id" && kv.first != "client" && kv.first != "appType" && kv.first != "name" &&
                kv.first != "kind")
                i.props[kv.first] = kv.second;
    });
    s.RegisterSection("subclient", [this](const Section& v) {
        SimSubclient& sc = AddSubclient(Number(v, "id"), Number(v, "instance"));
        if (v.count("client"))
            sc.clientId = Number(v, "client");
        if (v.count("appType"))
            sc.appType = static_cast<int>(Number(v, "appType"));
        sc.fendralId = Number(v, "fendral");
        bool v2 = false;
        if (ParseBool(Text(v, "indexingV2"), v2))
            sc.indexingV2 = v2;
        for (const auto& kv : v)
            if (kv.first != "id" && kv.first != "instance" && kv.first != "client" && kv.first != "appType" &&
                kv.first != "fendral" && kv.first != "indexingV2")
                sc.props[kv.first] = kv.second;
    });
    s.RegisterSection("racnode", [this](const Section& v) {
        SimInstance* rac = FindInstance(Number(v, "instance"));
        if (!rac)  // a node list given before its database: the database is a RAC one
            rac = &AddInstance(Number(v, "instance"), 0, 80, "");
        OracleRacInstanceInfo node;
        node.m_instanceId = Number(v, "id");
        node.m_clientId = Number(v, "client");
        node.m_status = Number(v, "status", 90);
        node.m_instanceName = Text(v, "name");
        node.m_oracleHome = Text(v, "home");
        node.m_oraOSUser = Text(v, "osUser");
        node.m_connectUser = Text(v, "user");
        node.m_connectPassword = Text(v, "password");
        node.m_connectService = Text(v, "service");
        node.m_tnsAdmin = Text(v, "tnsAdmin");
        rac->racNodes.push_back(node);
    });
    s.RegisterSection("fendral", [this](const Section& v) { SetFendralNumber(Number(v, "id"), Number(v, "number")); });
    s.RegisterSection("globalparam", [this](const Section& v) {
        for (const auto& kv : v)
            m_globalParams[kv.first] = kv.second;
    });
    s.RegisterSection("tuning", [this](const Section& v) {
        for (const auto& kv : v)
            m_tuning[kv.first] = kv.second;
    });
    s.RegisterSection("phasecheck", [this](const Section& v) {
        if (v.count("data"))
            m_phaseSkip[4] = Number(v, "data");
        if (v.count("logs"))
            m_phaseSkip[5] = Number(v, "logs");
    });
}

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
        if (kv.second.instanceId == instanceId && it != kv.second.props.end() && ParseBool(it->second, set) && set)
            return &kv.second;
    }
    return nullptr;
}

std::vector<const SimInstance*> SimAppManager::InstancesOf(uint64_t clientId, int appType) const
{
    std::vector<const SimInstance*> found;
    for (const auto& kv : m_instances)
        if (kv.second.clientId == clientId && kv.second.appType == appType)
            found.push_back(&kv.second);
    return found;
}

std::string SimAppManager::KindOf(const SimInstance& instance)
{
    if (!instance.kind.empty())
        return instance.kind;
    switch (instance.appType) {
    case 61:
    case 79:
        return "sap";
    case 135:
        return "saphana";
    case 128:
        return "documentum";
    case 104:
        return "mysql";
    default:
        return "oracle";
    }
}

std::map<std::string, std::string>* SimAppManager::Properties(const std::string& kind, int64_t ownerId)
{
    if (kind == "instance") {
        if (SimInstance* i = FindInstance(ownerId))
            return &i->props;
    } else if (kind == "subclient") {
        if (SimSubclient* sc = FindSubclient(ownerId))
            return &sc->props;
    }
    return nullptr;
}

bool SimAppManager::WriteProperty(const std::string& kind, int64_t ownerId, const std::string& key,
                                  const std::string& value)
{
    std::map<std::string, std::string>* props = Properties(kind, ownerId);
    if (!props)
        return false;
    (*props)[key] = value;
    return true;
}

bool SimAppManager::ReadProperty(const std::string& kind, int64_t ownerId, const std::string& key, std::string& value)
{
    const std::map<std::string, std::string>* props = Properties(kind, ownerId);
    if (!props)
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
    if (it != m_procedures.end())
        return &it->second;
    it = m_builtInProcedures.find(requestId);
    return it == m_builtInProcedures.end() ? nullptr : &it->second;
}

int64_t SimAppManager::PhaseSkip(int phase) const
{
    auto it = m_phaseSkip.find(phase);
    return it == m_phaseSkip.end() ? 0 : it->second;
}

}  // namespace sim
