#pragma once

#include <cstdint>
#include <string>

// What the simulated job manager answers its job clients: the streams granted
// to a stream allocation and the job's restart string.
//
// Scenario section:
//   [jobclients]  grantedStreams = 4, restartString = 12_3
namespace sim {

class SimJobClients {
public:
    static SimJobClients& Get();

    SimJobClients& SetGrantedStreams(int32_t streams);
    SimJobClients& SetRestartString(const std::string& text);
    int32_t GrantedStreams() const { return m_grantedStreams; }
    const std::string& RestartString() const { return m_restartString; }

    void Reset();

private:
    SimJobClients();
    int32_t m_grantedStreams;
    std::string m_restartString;
};

}  // namespace sim
