#pragma once

#include <cstdint>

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
