#include "sim/SimOscSubclients.h"

#include <climits>
#include <string>

#include "msg/KyEntities/InstanceEntity.h"
#include "msg/KyEntities/SubclientEntity.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tav/GetLogOnlyAndDefaultSubclientReq.h"
#include "tav/GetLogOnlyAndDefaultSubclientResp.h"

namespace sim {

namespace {

void LoadEntry(const Section& v)
{
    SimOscSubclientEntry entry;
    entry.logOnlySubclientId = v.Id("logOnly");
    entry.defaultSubclientId = v.Id("default");
    const int64_t client = v.Id("client");
    const long long appType = v.Number("appType", 0, INT32_MAX);
    const int64_t instance = v.Id("instance");
    // The server answers every entry of an instance in order, the last one
    // counting: only an entry given again whole is a repeat.
    const std::string logOnly = std::to_string(entry.logOnlySubclientId);
    const std::string fallback = std::to_string(entry.defaultSubclientId);
    if (!v.Failed() && v.Once("instance",
                              std::to_string(client) + " " + std::to_string(appType) + " " + std::to_string(instance) +
                                  " " + logOnly + " " + fallback,
                              "the entry (" + logOnly + ", " + fallback + ") of instance " + std::to_string(instance) +
                                  " of type " + std::to_string(appType) + " of client " + std::to_string(client)))
        SimOscSubclients::Get().AddEntry(client, appType, instance, entry);
}

KyEntities::SubclientEntity Subclient(int64_t id)
{
    typedef KyEntities::SubclientEntity E;
    E entity;
    entity.setint64(E::c_subclientIdField, E::c_subclientIdTag, id, E::c_classCheck, E::c_subclientIdCheck);
    return entity;
}

// The procedure as the server runs it: the instance of the request, the
// entries recorded for it; no list at all when there are none.
int Answer(const std::string& request, std::string& answer)
{
    typedef Tav::GetLogOnlyAndDefaultSubclientReq Req;
    typedef Tav::GetLogOnlyAndDefaultSubclientResp Resp;
    typedef Tav::LogOnlyAndDefaultSubclient Entry;
    typedef KyEntities::InstanceEntity Inst;
    Req req;
    if (req.unserialize(request) != 0)
        return -1;
    const CNMessageBase* instance = static_cast<const Req&>(req).getObject(Req::c_instanceField, Req::c_instanceTag,
                                                                           Req::c_classCheck, Req::c_instanceCheck);
    if (!instance)
        return -1;
    const std::vector<SimOscSubclientEntry>* entries = SimOscSubclients::Get().Find(
        instance->getint64(Inst::c_clientIdTag, Inst::c_classCheck, Inst::c_clientIdCheck),
        instance->getint64(Inst::c_appTypeTag, Inst::c_classCheck, Inst::c_appTypeCheck),
        instance->getint64(Inst::c_instanceIdTag, Inst::c_classCheck, Inst::c_instanceIdCheck));
    Resp resp;
    if (entries) {
        CNMessageList list;
        for (const SimOscSubclientEntry& e : *entries) {
            Entry entry;
            const KyEntities::SubclientEntity logOnly = Subclient(e.logOnlySubclientId);
            const KyEntities::SubclientEntity fallback = Subclient(e.defaultSubclientId);
            entry.setObjectAccessor(&logOnly, Entry::c_logOnlyField, Entry::c_logOnlyTag, Entry::c_classCheck,
                                    Entry::c_logOnlyCheck);
            entry.setObjectAccessor(&fallback, Entry::c_defaultField, Entry::c_defaultTag, Entry::c_classCheck,
                                    Entry::c_defaultCheck);
            list.push_back(entry);
        }
        resp.setlistobject(Resp::c_entriesField, Resp::c_entriesTag, list, Resp::c_classCheck, Resp::c_entriesCheck);
    }
    return resp.serialize(answer);
}

}  // namespace

SimOscSubclients& SimOscSubclients::Get()
{
    static SimOscSubclients* instance = new SimOscSubclients();  // never destroyed, like the simulation
    return *instance;
}

SimOscSubclients::SimOscSubclients()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"oscsubclient", {"client", "appType", "instance", "logOnly", "default"}, LoadEntry}});
    AppMgr().SetBuiltInProcedure(c_requestId, Answer);
}

namespace {
// Registers the reset hook, the scenario section and the procedure when the library loads.
const bool g_registered = (SimOscSubclients::Get(), true);
}  // namespace

void SimOscSubclients::AddEntry(int64_t clientId, int64_t appType, int64_t instanceId,
                                const SimOscSubclientEntry& entry)
{
    m_entries[Key(clientId, appType, instanceId)].push_back(entry);
}

const std::vector<SimOscSubclientEntry>* SimOscSubclients::Find(int64_t clientId, int64_t appType,
                                                                int64_t instanceId) const
{
    auto it = m_entries.find(Key(clientId, appType, instanceId));
    return it == m_entries.end() ? nullptr : &it->second;
}

void SimOscSubclients::Reset() { m_entries.clear(); }

}  // namespace sim
