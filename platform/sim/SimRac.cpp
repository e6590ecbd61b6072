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

bool Phase(const Section& v) { return v.Word("phase", {"data", "log"}, "data") == "log"; }

void LoadStreams(const Section& v)
{
    const int64_t subclient = v.Id("subclient");
    const bool logPhase = Phase(v);
    const uint64_t instance = v.Unsigned("instance");
    const uint64_t streams = v.Unsigned("streams");
    const uint64_t priority = v.Unsigned("priority");
    if (v.Complete({"subclient", "phase", "instance", "streams", "priority"}) &&
        v.Once("instance", std::to_string(subclient) + (logPhase ? " log " : " data ") + std::to_string(instance),
               "instance " + std::to_string(instance) + " of subclient " + std::to_string(subclient) +
                   (logPhase ? " (log phase)" : " (data phase)")))
        SimRac::Get().AddSubclientStreams(subclient, logPhase, instance, streams, priority);
}

void LoadRole(const Section& v)
{
    const uint64_t instance = v.Unsigned("instance");
    const std::string role = v.Text("role");
    if (v.Complete({"instance"}) &&
        v.Once("instance", std::to_string(instance), "the role of instance " + std::to_string(instance)))
        SimRac::Get().SetNodeRole(instance, role);
}

void LoadPlatform(const Section& v)
{
    const uint64_t client = v.Unsigned("client");
    const uint64_t types = v.Unsigned("types");
    if (v.Complete({"client", "types"}) &&
        v.Once("client", std::to_string(client), "the platform of client " + std::to_string(client)))
        SimRac::Get().SetPlatformTypes(client, types);
}

void LoadStoragePolicy(const Section& v)
{
    const uint64_t client = v.Unsigned("client");
    const bool data = v.Has("data"), log = v.Has("log");
    const int32_t dataPolicy = v.Int32("data"), logPolicy = v.Int32("log");
    if (!v.Complete({"client"}))
        return;
    const std::string policyOf = " storage policy of client " + std::to_string(client);
    if (data && v.Once("data", std::to_string(client) + " data", "the data" + policyOf))
        SimRac::Get().SetStoragePolicy(client, false, dataPolicy);
    if (log && v.Once("log", std::to_string(client) + " log", "the log" + policyOf))
        SimRac::Get().SetStoragePolicy(client, true, logPolicy);
}

void LoadGrant(const Section& v)
{
    const bool logPhase = Phase(v);
    const auto job = static_cast<int64_t>(v.Unsigned("job"));
    const auto instance = static_cast<int64_t>(v.Unsigned("instance"));
    const auto client = static_cast<int64_t>(v.Unsigned("client"));
    const int64_t streams = v.Id("streams");
    if (v.Complete({"job", "phase", "instance", "client", "streams"}) &&
        v.Once("instance",
               std::to_string(job) + (logPhase ? " log " : " data ") + std::to_string(instance) + " " +
                   std::to_string(client),
               "the grant of instance " + std::to_string(instance) + " on client " + std::to_string(client) +
                   " to job " + std::to_string(job) + (logPhase ? " (log phase)" : " (data phase)")))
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
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"racstreams", {"subclient", "phase", "instance", "streams", "priority"}, LoadStreams},
                              {"racrole", {"instance", "role"}, LoadRole},
                              {"clientplatform", {"client", "types"}, LoadPlatform},
                              {"storagepolicy", {"client", "data", "log"}, LoadStoragePolicy},
                              {"racgrant", {"job", "phase", "instance", "client", "streams"}, LoadGrant}});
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
