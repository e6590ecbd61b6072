#pragma once

#include <string>
#include <vector>

#include "appmgr/OracleRacInstanceInfo.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/RacUtil.h"
#include "event/EvEvent.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "tests/support/RegistryFixture.h"

// One node of a test's RAC database.
struct NodeDescription {
    uint64_t id;
    uint64_t client;
    OracleRACInstaneStatus status;
    const char* role;
    int32_t dataStreams;
    int32_t dataPriority;
    int32_t logStreams = 0;
    int32_t logPriority = 0;
    // The instance's name; "orcl<id>" when empty.
    std::string name = std::string();
};

// A fresh simulation and registry, and three node clients 11, 12 and 13
// ("node1".."node3", hosts "node1.example.com".."node3.example.com").
class RacFixture : public RegistryFixture {
protected:
    static constexpr uint64_t c_clients[] = {11, 12, 13};

    void SetUp() override
    {
        RegistryFixture::SetUp();
        Populate();
    }

    // The simulated server's records every case starts from.
    virtual void Populate()
    {
        for (int i = 0; i < 3; ++i) {
            const std::string name = "node" + std::to_string(i + 1);
            sim::AppMgr().AddClient(c_clients[i], name, name + ".example.com").SetVHHostName("vh.example.com");
        }
    }

    // A fresh simulated server for the next case of a table (the registry
    // stays); the faults the case armed must have fired.
    void Fresh()
    {
        ExpectArmedFaultsFired();
        Sim().Reset();
        Populate();
    }

    static KyOracleRacInstance Node(const NodeDescription& node)
    {
        OracleRacInstanceInfo info;
        info.m_instanceId = node.id;
        info.m_clientId = node.client;
        info.m_status = static_cast<uint64_t>(node.status);
        info.m_instanceName = node.name.empty() ? "orcl" + std::to_string(node.id) : node.name;
        KyOracleRacInstance made(info);
        std::string role = node.role;
        made.SetDbRole(role);
        made.SetDataStreamNumber(node.dataStreams);
        made.SetDataPriority(node.dataPriority);
        made.SetLogStreamNumber(node.logStreams);
        made.SetLogPriority(node.logPriority);
        return made;
    }

    static std::vector<KyOracleRacInstance> Nodes(const std::vector<NodeDescription>& descriptions)
    {
        std::vector<KyOracleRacInstance> nodes;
        for (const NodeDescription& node : descriptions)
            nodes.push_back(Node(node));
        return nodes;
    }

    // The Oracle agent's Data Guard switches.
    static void SetSwitch(const char* name, bool on) { RegistryStore::Write("OracleAgent", name, on ? "1" : "0"); }

    EvEvent event;
};
