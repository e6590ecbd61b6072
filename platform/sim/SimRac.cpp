#include "sim/SimRac.h"

#include "msg/JobManager/AddOracleRACStreamInfoReq.h"
#include "msg/JobManager/AddOracleRACStreamInfoResp.h"
#include "msg/JobManager/GetOracleRACStreamInfoReq.h"
#include "msg/JobManager/GetOracleRACStreamInfoResp.h"
#include "msg/JobManager/OracleRACStreamInfo.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

typedef JobManager::OracleRACStreamInfo Info;

std::string Value(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

// A scenario value that is not what it should be leaves the section unloaded
// and says so in the log, so that a mistyped scenario shows.
void Complain(const char* where, const std::string& key, const std::string& text)
{
    Simulation::Get().Log({"Error", -1, where, "scenario value " + key + " is not valid: [" + text + "]"});
}

bool Number(const Section& section, const std::string& key, long long& value, const char* where)
{
    const std::string text = Value(section, key);
    unsigned long long parsed = 0;
    if (ParseUnsigned(text, parsed)) {
        value = static_cast<long long>(parsed);
        return true;
    }
    Complain(where, key, text);
    return false;
}

bool Phase(const Section& section, bool& logPhase, const char* where)
{
    const std::string text = Value(section, "phase");
    if (text != "data" && text != "log") {
        Complain(where, "phase", text);
        return false;
    }
    logPhase = text == "log";
    return true;
}

void LoadStreams(const Section& v)
{
    const char* where = "[racstreams]";
    long long subclient = 0, instance = 0, streams = 0, priority = 0;
    bool logPhase = false;
    if (Number(v, "subclient", subclient, where) && Phase(v, logPhase, where) &&
        Number(v, "instance", instance, where) && Number(v, "streams", streams, where) &&
        Number(v, "priority", priority, where))
        SimRac::Get().AddSubclientStreams(subclient, logPhase, instance, streams, priority);
}

void LoadRole(const Section& v)
{
    long long instance = 0;
    if (Number(v, "instance", instance, "[racrole]"))
        SimRac::Get().SetNodeRole(instance, Value(v, "role"));
}

void LoadPlatform(const Section& v)
{
    long long client = 0, types = 0;
    if (Number(v, "client", client, "[clientplatform]") && Number(v, "types", types, "[clientplatform]"))
        SimRac::Get().SetPlatformTypes(client, types);
}

void LoadStoragePolicy(const Section& v)
{
    const char* where = "[storagepolicy]";
    long long client = 0, policy = 0;
    if (!Number(v, "client", client, where))
        return;
    if (v.count("data") && Number(v, "data", policy, where))
        SimRac::Get().SetStoragePolicy(client, false, static_cast<int32_t>(policy));
    if (v.count("log") && Number(v, "log", policy, where))
        SimRac::Get().SetStoragePolicy(client, true, static_cast<int32_t>(policy));
}

void LoadGrant(const Section& v)
{
    const char* where = "[racgrant]";
    long long job = 0, instance = 0, client = 0, streams = 0;
    bool logPhase = false;
    if (Number(v, "job", job, where) && Phase(v, logPhase, where) && Number(v, "instance", instance, where) &&
        Number(v, "client", client, where) && Number(v, "streams", streams, where))
        SimRac::Get().Grant(job, logPhase, instance, client, streams);
}

// The error object a refusing procedure puts into its reply.
CNMessageBase RefusalObject(int code)
{
    CNMessageBase error;
    error.setint64(1, 1, code);
    error.setstring(2, 2, "request refused by the Varnhub server");
    return error;
}

}  // namespace

SimRac& SimRac::Get()
{
    static SimRac* instance = new SimRac();  // never destroyed, like the simulation
    return *instance;
}

SimRac::SimRac()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"racstreams", LoadStreams},
                                                           {"racrole", LoadRole},
                                                           {"clientplatform", LoadPlatform},
                                                           {"storagepolicy", LoadStoragePolicy},
                                                           {"racgrant", LoadGrant}});
    SimAppManager::Get().SetBuiltInProcedure(
        c_reserveProcedure,
        [this](const std::string& request, std::string& answer) { return Reserve(request, answer); });
    SimAppManager::Get().SetBuiltInProcedure(c_grantProcedure, [this](const std::string& request, std::string& answer) {
        return AnswerGrant(request, answer);
    });
}

namespace {
// Registers the reset hook, the scenario sections and the procedures when the library loads.
const bool g_registered = (SimRac::Get(), true);
}  // namespace

void SimRac::Reset()
{
    m_subclientStreams.clear();
    m_platformTypes.clear();
    m_storagePolicies.clear();
    m_nodeRoles.clear();
    m_grants.clear();
    m_reservations.clear();
    m_reservationRequests = 0;
    m_reserveRefusal = 0;
    m_grantRefusal = 0;
}

SimRac& SimRac::AddSubclientStreams(int64_t subclientId, bool logPhase, uint64_t instanceId, uint64_t streams,
                                    uint64_t priority)
{
    SimRacStreams entry;
    entry.instanceId = instanceId;
    entry.streams = streams;
    entry.priority = priority;
    m_subclientStreams[{subclientId, logPhase}].push_back(entry);
    return *this;
}

const std::vector<SimRacStreams>* SimRac::SubclientStreams(int64_t subclientId, bool logPhase) const
{
    auto it = m_subclientStreams.find({subclientId, logPhase});
    return it == m_subclientStreams.end() ? nullptr : &it->second;
}

bool SimRac::PlatformTypes(uint64_t clientId, uint64_t& types) const
{
    auto it = m_platformTypes.find(clientId);
    if (it == m_platformTypes.end())
        return false;
    types = it->second;
    return true;
}

void SimRac::SetStoragePolicy(uint64_t clientId, bool logPhase, int32_t policy)
{
    m_storagePolicies[{clientId, logPhase}] = policy;
}

bool SimRac::StoragePolicy(uint64_t clientId, bool logPhase, int32_t& policy) const
{
    auto it = m_storagePolicies.find({clientId, logPhase});
    if (it == m_storagePolicies.end())
        return false;
    policy = it->second;
    return true;
}

std::string SimRac::NodeRole(uint64_t instanceId) const
{
    auto it = m_nodeRoles.find(instanceId);
    return it == m_nodeRoles.end() ? std::string() : it->second;
}

SimRac& SimRac::Grant(int64_t jobId, bool logPhase, int64_t instanceId, int64_t clientId, int64_t streams)
{
    SimRacStreamEntry entry;
    entry.jobId = jobId;
    entry.instanceId = instanceId;
    entry.clientId = clientId;
    (logPhase ? entry.logStreams : entry.dataStreams) = streams;
    m_grants[{jobId, logPhase}].push_back(entry);
    return *this;
}

int SimRac::Reserve(const std::string& request, std::string& answer)
{
    typedef JobManager::AddOracleRACStreamInfoReq Req;
    typedef JobManager::AddOracleRACStreamInfoResp Resp;
    ++m_reservationRequests;
    if (m_reserveRefusal != 0) {
        Resp reply;
        const CNMessageBase error = RefusalObject(m_reserveRefusal);
        reply.setObjectAccessor(&error, Resp::c_errorField, Resp::c_errorTag, Resp::c_classCheck, Resp::c_errorCheck);
        reply.serialize(answer);
        return m_reserveRefusal;
    }
    Req req;
    if (req.unserialize(request) != 0)
        return -1;
    const CNMessageList* entries = static_cast<const Req&>(req).getlistobject(Req::c_entriesField, Req::c_entriesTag,
                                                                              Req::c_classCheck, Req::c_entriesCheck);
    if (entries) {
        for (const CNMessageBase& e : *entries) {
            SimRacStreamEntry entry;
            entry.jobId = e.getint64(Info::c_jobTag, Info::c_classCheck, Info::c_jobCheck);
            entry.instanceId = e.getint64(Info::c_instanceTag, Info::c_classCheck, Info::c_instanceCheck);
            entry.clientId = e.getint64(Info::c_clientTag, Info::c_classCheck, Info::c_clientCheck);
            entry.dataStreams = e.getint64(Info::c_dataAskedTag, Info::c_classCheck, Info::c_dataAskedCheck);
            entry.logStreams = e.getint64(Info::c_logAskedTag, Info::c_classCheck, Info::c_logAskedCheck);
            m_reservations.push_back(entry);
        }
    }
    answer.clear();
    return 0;
}

int SimRac::AnswerGrant(const std::string& request, std::string& answer)
{
    typedef JobManager::GetOracleRACStreamInfoReq Req;
    typedef JobManager::GetOracleRACStreamInfoResp Resp;
    Resp reply;
    if (m_grantRefusal != 0) {
        const CNMessageBase error = RefusalObject(m_grantRefusal);
        reply.setObjectAccessor(&error, Resp::c_errorField, Resp::c_errorTag, Resp::c_classCheck, Resp::c_errorCheck);
        reply.serialize(answer);
        return m_grantRefusal;
    }
    Req req;
    int64_t job = 0;
    int64_t phase = 0;
    if (req.unserialize(request) != 0 ||
        req.getint64ByRef(Req::c_jobField, Req::c_jobTag, job, Req::c_classCheck, Req::c_jobCheck) != 0 ||
        req.getint64ByRef(Req::c_phaseField, Req::c_phaseTag, phase, Req::c_classCheck, Req::c_phaseCheck) != 0)
        return -1;
    const bool logPhase = phase == 0;
    CNMessageList granted;
    auto it = m_grants.find({job, logPhase});
    if (it != m_grants.end()) {
        for (const SimRacStreamEntry& g : it->second) {
            Info entry;
            entry.setint64(Info::c_jobField, Info::c_jobTag, g.jobId, Info::c_classCheck, Info::c_jobCheck);
            entry.setint64(Info::c_instanceField, Info::c_instanceTag, g.instanceId, Info::c_classCheck,
                           Info::c_instanceCheck);
            entry.setint64(Info::c_clientField, Info::c_clientTag, g.clientId, Info::c_classCheck, Info::c_clientCheck);
            if (logPhase)
                entry.setint64(Info::c_logGrantedField, Info::c_logGrantedTag, g.logStreams, Info::c_classCheck,
                               Info::c_logGrantedCheck);
            else
                entry.setint64(Info::c_dataGrantedField, Info::c_dataGrantedTag, g.dataStreams, Info::c_classCheck,
                               Info::c_dataGrantedCheck);
            granted.push_back(entry);
        }
    }
    reply.setlistobject(Resp::c_entriesField, Resp::c_entriesTag, granted, Resp::c_classCheck, Resp::c_entriesCheck);
    return reply.serialize(answer);
}

}  // namespace sim
