#pragma once

#include <string>
#include <vector>

#include "appmgr/AdaptersBase.h"

namespace App {
class MirrorlaneReplicationInfo;
}

// The application manager's Mirrorlane adapter.
class MirrorlaneReplication : public AdaptersBase {
public:
    MirrorlaneReplication() = default;
    ~MirrorlaneReplication() override = default;

    // The replications of the task that `request` names (its sub-task entity);
    // 0 on success, with one reply record per replication in `replies`.
    int getSiteReplication(const App::MirrorlaneReplicationInfo& request,
                           std::vector<App::MirrorlaneReplicationInfo>& replies, std::string& errorText,
                           CXqError* err = nullptr);
};
