#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OraExport.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/RacUtil.h"

class EvEvent;

// Small RAC operations shared by the RAC contexts and the stream allocator:
// node status names and tests, applying the job manager's stream grant to a
// node list, and the virtual-machine option of an agent option line.
// Failures are answered as -1 and only logged.
class ORA_EXPORT KyOracleUtil {
public:
    explicit KyOracleUtil(EvEvent* event) : m_event(event) {}

    // The status named exactly (case-sensitive) by `name`; UNKNOWN otherwise.
    OracleRACInstaneStatus GetStatusInt(const std::string& name) const;
    std::string GetStatusString(OracleRACInstaneStatus status) const;
    bool IsInstanceOpen(OracleRACInstaneStatus status) const;
    bool IsInstanceMounted(OracleRACInstaneStatus status) const;
    bool CanInstanceBackup(OracleRACInstaneStatus status) const;

    // Gives every node named in `instanceIds` the granted count of the same
    // position as its allocated streams, then removes the nodes left with no
    // allocated stream. An id that names no node fails unless ignoreMissing;
    // when no id named a node, the first node gets 2 streams. -1 also for an
    // empty node vector with no id found, and for a count given to a node
    // that is more than its signed 32-bit count holds (the nodes set before
    // keep their counts and nothing is removed).
    int RemoveUnAllocatedInstances(std::vector<KyOracleRacInstance>& nodes, const std::vector<uint64_t>& instanceIds,
                                   const std::vector<uint64_t>& streams, bool ignoreMissing);
    int RemoveUnAllocatedInstances(std::vector<KyOracleRacInstance>& nodes, const std::vector<uint64_t>& instanceIds,
                                   const std::vector<uint64_t>& streams);
    // Takes every node's configured streams of the phase as its allocated streams.
    int SetSubClientInstanceStreamsAsAllocated(std::vector<KyOracleRacInstance>& nodes, bool dataPhase);

    // Replaces the value of the line's " -vm " option; a line without one comes back unchanged.
    std::string ReplaceVMName(std::string line, std::string vmName);
    // Appends " -vm <name>".
    // Both leave the line as it is for a name that is not one plain word
    // (ArgumentLine::IsPlainWord): it would read as further options.
    std::string AddVMName(std::string line, std::string vmName);

private:
    EvEvent* m_event;  // not owned
};
