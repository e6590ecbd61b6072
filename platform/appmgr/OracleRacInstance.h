#pragma once

#include <vector>

#include "appmgr/AdaptersBase.h"
#include "appmgr/OracleRacInstanceInfo.h"

// The node instances of an Oracle RAC database.
class OracleRacInstance : public AdaptersBase {
public:
    OracleRacInstance() = default;
    ~OracleRacInstance() override = default;

    // Fills `nodes` with the RAC database's node instances; 0 on success.
    int getRacInstanceList(long long instanceId, std::vector<OracleRacInstanceInfo>& nodes, CXqError* err = nullptr);
};
