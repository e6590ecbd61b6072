#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What the simulated Varnhub server holds for Oracle RAC jobs beyond the node
// lists of the application manager ([racnode] in SimAppManager.h): the
// subclients' per-node stream properties, the clients' installed software and
// storage policies, the nodes' database roles, the job manager's stream grants
// and the reservations the agent sent.
//
// It holds what the two stored procedures of RAC stream reservation read and
// keep (their stand-in decodes the requests and encodes the answers):
//   0x15A8753B  keeps the entries of a reservation;
//   0x15E56630  answers the job's grants of the asked phase.
// Both can be scripted to refuse (RefuseReservation, RefuseGrantQuery): the
// procedure then answers the given code with an error object in its reply.
// Every call is recorded by App_ExecuteSP and can be failed by name there.
//
// Scenario sections:
//   [racstreams]     subclient, phase (data|log), instance, streams, priority
//   [racrole]        instance (a node instance id), role (e.g. PRIMARY)
//   [clientplatform] client, types (bit 2: the data-mover software)
//   [storagepolicy]  client, data, log
//   [racgrant]       job, phase (data|log), instance, client, streams
namespace sim {

// One node entry of a subclient's RAC property.
struct SimRacStreams {
    uint64_t instanceId = 0;
    uint64_t streams = 0;
    uint64_t priority = 0;
};

// One entry of a reservation received, or of a grant.
struct SimRacStreamEntry {
    int64_t jobId = 0;
    int64_t instanceId = 0;
    int64_t clientId = 0;
    int64_t dataStreams = 0;
    int64_t logStreams = 0;
};

class SimRac {
public:
    static constexpr unsigned int c_reserveProcedure = 0x15A8753B;
    static constexpr unsigned int c_grantProcedure = 0x15E56630;
    static constexpr uint64_t c_dataMoverType = 2;

    static SimRac& Get();
    void Reset();

    // The subclient's RAC property of the data or the log phase, in entry order.
    SimRac& AddSubclientStreams(int64_t subclientId, bool logPhase, uint64_t instanceId, uint64_t streams,
                                uint64_t priority);
    const std::vector<SimRacStreams>* SubclientStreams(int64_t subclientId, bool logPhase) const;

    // Platform-type bits of a client's installed software; false when unknown.
    void SetPlatformTypes(uint64_t clientId, uint64_t types) { m_platformTypes[clientId] = types; }
    bool PlatformTypes(uint64_t clientId, uint64_t& types) const;

    // The storage policy of a client's Oracle application per phase; false when unset.
    void SetStoragePolicy(uint64_t clientId, bool logPhase, int32_t policy);
    bool StoragePolicy(uint64_t clientId, bool logPhase, int32_t& policy) const;

    // The database role a node's database reports ("PRIMARY", "PHYSICAL STANDBY");
    // the agent executables hand it to the node records. Empty when unknown.
    void SetNodeRole(uint64_t instanceId, const std::string& role) { m_nodeRoles[instanceId] = role; }
    std::string NodeRole(uint64_t instanceId) const;

    // The job manager's grant of `streams` to one node for a job and phase.
    SimRac& Grant(int64_t jobId, bool logPhase, int64_t instanceId, int64_t clientId, int64_t streams);

    // Reservations received, entry by entry in arrival order, and how many
    // reservation requests came (an empty request adds no entry).
    const std::vector<SimRacStreamEntry>& Reservations() const { return m_reservations; }
    int ReservationRequests() const { return m_reservationRequests; }

    // Scripted refusals: the procedure answers `code` (non-zero) from now on.
    void RefuseReservation(int code) { m_reserveRefusal = code; }
    void RefuseGrantQuery(int code) { m_grantRefusal = code; }

    // A reservation request arriving: counted, whatever it holds; the scripted
    // refusal (0: taken). A taken request's entries follow one by one.
    int ReservationArrived()
    {
        ++m_reservationRequests;
        return m_reserveRefusal;
    }
    void Reserve(const SimRacStreamEntry& entry) { m_reservations.push_back(entry); }
    // The scripted refusal of a grant query (0: answered), and the grants it
    // answers for a job and phase, in the order given; null when none.
    int GrantQueryRefusal() const { return m_grantRefusal; }
    const std::vector<SimRacStreamEntry>* Grants(int64_t jobId, bool logPhase) const;

private:
    SimRac();

    std::map<std::pair<int64_t, bool>, std::vector<SimRacStreams>> m_subclientStreams;
    std::map<uint64_t, uint64_t> m_platformTypes;
    std::map<std::pair<uint64_t, bool>, int32_t> m_storagePolicies;
    std::map<uint64_t, std::string> m_nodeRoles;
    std::map<std::pair<int64_t, bool>, std::vector<SimRacStreamEntry>> m_grants;
    std::vector<SimRacStreamEntry> m_reservations;
    int m_reservationRequests = 0;
    int m_reserveRefusal = 0;
    int m_grantRefusal = 0;
};

inline SimRac& Rac() { return SimRac::Get(); }

}  // namespace sim
