/*
 * Holds what the simulated job manager tells its job clients: a granted stream count and a restart
 * string. Both start as 0 and "0_0", and Reset restores the same values. They are set by tests
 * through the chaining setters or by a single [jobclients] scenario section.
 */
#include "sim/SimJobClients.h"

#include "sim/Simulation.h"

namespace sim {

SimJobClients& SimJobClients::Get()
{
    static SimJobClients* instance = new SimJobClients();  // never destroyed: its hooks stay registered
    return *instance;
}

SimJobClients::SimJobClients() : m_grantedStreams(0), m_restartString("0_0")
{
    auto load = [this](const Section& v) {
        // The empty Once key is the same for every section, so only one [jobclients] section per
        // scenario is loaded.
        if (!v.Once("", "", "this section"))
            return;
        // The current values are passed as fallbacks, so a key missing from the section leaves its
        // value as it was.
        m_grantedStreams = v.Int32("grantedStreams", m_grantedStreams);
        m_restartString = v.Text("restartString", m_restartString);
    };
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"jobclients", {"grantedStreams", "restartString"}, load}});
}

SimJobClients& SimJobClients::SetGrantedStreams(int32_t streams)
{
    m_grantedStreams = streams;
    return *this;
}

SimJobClients& SimJobClients::SetRestartString(const std::string& text)
{
    m_restartString = text;
    return *this;
}

void SimJobClients::Reset()
{
    m_grantedStreams = 0;
    m_restartString = "0_0";
}

// Registered with the simulation before any test or scenario runs.
static const bool s_registered = (SimJobClients::Get(), true);

}  // namespace sim
