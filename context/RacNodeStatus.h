#pragma once

#include <cstdint>
#include <vector>

struct OracleRacInstanceInfo;

// Status of a RAC node instance as the application manager records it (the
// low 32 bits of a node record's status). Any value outside 90..96 counts as
// UNKNOWN.
enum OracleRACInstaneStatus : int32_t {
    eRacInstUnknown = 90,
    eRacInstShutdown = 91,
    eRacInstStarted = 92,
    eRacInstMounted = 93,
    eRacInstReadOnly = 94,
    eRacInstReadWrite = 95,
    eRacInstReadOnlyWithApply = 96,
};

// The status a node record carries (its sixth value).
OracleRACInstaneStatus RacInstanceStatusOf(const OracleRacInstanceInfo& info);

// A node can serve a job (a backup, a duplicate's target, a table restore's
// source) when its database is mounted or open.
bool RacNodeCanServe(OracleRACInstaneStatus status);

// The first node of the list that can serve; null when none can.
const OracleRacInstanceInfo* FirstServingRacNode(const std::vector<OracleRacInstanceInfo>& nodes);
