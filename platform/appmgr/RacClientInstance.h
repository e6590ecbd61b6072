#pragma once

#include <cstdint>
#include <string>

// Finds the RAC database that a physical client (one node) belongs to: the
// pseudo client that stands for the database, its RAC instance and the
// node's instance token. `name` is the database (or instance) name; `dbId`,
// when not 0, must match the database's id. 0 when found; a negative value
// when there is none or the lookup failed, the out-values then untouched.
int GetRacClientInstanceId(uint64_t clientId, uint64_t dbId, const std::string& name, uint64_t& pseudoClientId,
                           uint64_t& instanceId, int64_t& racInstTokenId);
