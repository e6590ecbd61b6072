#pragma once

#include <cstdint>
#include <string>

#include "common/OraExport.h"
#include "context/RacNodeStatus.h"

class EvEvent;
class KyOracleRacInstance;

// Key of the stream-allocation map: a node instance and its physical client.
struct ORA_EXPORT ClientInstanceId {
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
};

// Streams to reserve for one node, per phase.
struct ORA_EXPORT StreamAlloc {
    int32_t dataStreams = 0;
    int32_t logStreams = 0;
};

// Orders keys by instance id alone: one node instance is one key, whichever
// client it was listed with.
struct ORA_EXPORT ClientInstanceIdCompare {
    bool operator()(ClientInstanceId a, ClientInstanceId b) const { return a.instanceId < b.instanceId; }
};

// Predicates for removing nodes from a node vector.
ORA_EXPORT bool IsDataStreamZero(KyOracleRacInstance node);
ORA_EXPORT bool IsLogStreamZero(KyOracleRacInstance node);
ORA_EXPORT bool IsAllocatedStreamZero(KyOracleRacInstance node);

namespace racutil {

// The event object RAC helpers log through: the caller's, or a private one
// when the caller gave none.
EvEvent& Ev(EvEvent* event);

}  // namespace racutil
