#pragma once

#include <cstdint>

namespace Tav {
class RegKeyList;
class OraBkpPhaseCheck;
class OracleDB2DatabasePaths;
}  // namespace Tav

// Requests of the database agents to the Varnhub server.
class TavBackup {
public:
    TavBackup() = default;
    virtual ~TavBackup() = default;

    // Asks the server for the values of the names in field 2 of `keys`; on 0 the
    // field holds the server's entries (a value in field 2 of each where it has one).
    int fetchRegKeys(uint32_t appType, int64_t jobId, Tav::RegKeyList& keys);
    // Asks whether the phase that `check` describes is to be skipped; on 0 the
    // reply field 6 is filled.
    int checkOraPhaseSkip(uint32_t appType, int64_t jobId, Tav::OraBkpPhaseCheck& check);
    // Asks for the redirected datafile paths of a restore job; on 0 `paths` holds
    // the server's answer (an error code in field 6 where the server set one).
    int getOracleDB2RedirectRestorePaths(uint32_t appType, int64_t jobId, Tav::OracleDB2DatabasePaths& paths,
                                         int64_t reserved);
};
