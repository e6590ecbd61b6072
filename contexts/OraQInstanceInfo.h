#pragma once

#include <string>

#include "orainfo/OraInstanceRmanScript_t.h"
#include "orainfo/OracleInstance610_t.h"

struct OracleProp_t;

// The flat record of one on-demand instance that the agent executables read:
// its connection and the RMAN script to run. Every text is a separately
// allocated copy; the context that holds the record releases it once with
// ReleaseOraQInstanceInfo (copies of the record share its texts).
struct OraQInstanceInfo {
    OracleInstance610_t m_instance;
    OraInstanceRmanScript_t m_rmanScript;
};

// A record of the loaded properties of instance `instanceId` with `script`;
// `noCatalog` when RMAN runs without a recovery catalog.
OraQInstanceInfo MakeOraQInstanceInfo(const OracleProp_t& prop, const std::string& clientHostName, long long instanceId,
                                      const std::string& script, bool noCatalog);
// Frees the record's texts (passwords wiped first) and nulls them.
void ReleaseOraQInstanceInfo(OraQInstanceInfo& info);
