/*
 * Holds the simulated RAC setup: streams per subclient and phase, node roles, client platform
 * types, storage policies per client and phase, and stream grants per job and phase. Each is
 * filled from its own scenario section or from the setters. Lookups answer null, false or an empty
 * text when nothing was scripted. The reset hook registered with the simulation clears all of it,
 * the reservation records and refusal settings included.
 */
#include "sim/SimRac.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// The phase is "data" unless the section says "log", and the result is true only for the log
// phase.
bool Phase(const Section& v) { return v.Word("phase", {"data", "log"}, "data") == "log"; }

void LoadStreams(const Section& v)
{
    const int64_t subclient = v.Id("subclient");
    const bool logPhase = Phase(v);
    const uint64_t instance = v.Unsigned("instance");
    const uint64_t streams = v.Unsigned("streams");
    const uint64_t priority = v.Unsigned("priority");
    // Every field must be given. The repeat key is subclient, phase and instance, so subclient 12,
    // data phase, instance 1 gives "12 data 1", and the same instance may appear once per phase.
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
    // Only the instance must be given, and the repeat key is the instance id alone.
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
    // The data and log policies are each optional and each checked for repeats under its own key,
    // "<client> data" or "<client> log", so one section may set either, both or neither.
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
    // Job, instance and client are read unsigned and stored signed, matching Grant's parameters.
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
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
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
    // The reservation count and both refusal values return to zero with the rest.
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
    // Entries accumulate per subclient and phase in the order added. A call from code has no
    // repeat check, so the same instance added twice is appended twice.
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
    // The output is written only on a hit; on false the caller's value is left as it was.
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
    // An unknown instance gets an empty role.
    return it == m_nodeRoles.end() ? std::string() : it->second;
}

SimRac& SimRac::Grant(int64_t jobId, bool logPhase, int64_t instanceId, int64_t clientId, int64_t streams)
{
    SimRacStreamEntry entry;
    entry.jobId = jobId;
    entry.instanceId = instanceId;
    entry.clientId = clientId;
    (logPhase ? entry.logStreams : entry.dataStreams) = streams;
    // Grants append, so one job and phase may hold several instances.
    m_grants[{jobId, logPhase}].push_back(entry);
    return *this;
}

const std::vector<SimRacStreamEntry>* SimRac::Grants(int64_t jobId, bool logPhase) const
{
    auto it = m_grants.find({jobId, logPhase});
    return it == m_grants.end() ? nullptr : &it->second;
}

}  // namespace sim
