// The older agent's command line, one word per line. Its parser reads any
// words without reading past them, and every fixed name and token member stays
// a terminated text within its size.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "event/EvEvent.h"
#include "legacy/OraAgentBase.h"

namespace {

const size_t c_maxWords = 64;

class FuzzLegacyAgent : public OraAgentBase {
public:
    int Run() override { return 0; }
    using OraAgentBase::SetEvent;
};

void CheckTerminated(const char* text, size_t size)
{
    if (strnlen(text, size) >= size)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    setenv("ORA_REGISTRY_ROOT", fuzz::TempDir().c_str(), 1);

    fuzz::Words words(data, size, c_maxWords);

    EvEvent event;
    FuzzLegacyAgent agent;
    agent.SetEvent(&event);
    const int parsed = agent.ParseArgs(words.argc(), words.argv());
    if (parsed != 0 && parsed != -1)
        std::abort();
    CheckTerminated(agent.m_initArgs.serverName, sizeof(agent.m_initArgs.serverName));
    CheckTerminated(agent.m_initArgs.vmName, sizeof(agent.m_initArgs.vmName));
    CheckTerminated(agent.m_clientName, sizeof(agent.m_clientName));
    CheckTerminated(agent.m_qhHostName, sizeof(agent.m_qhHostName));
    CheckTerminated(agent.m_jmToken, sizeof(agent.m_jmToken));
    CheckTerminated(agent.m_appIdText, sizeof(agent.m_appIdText));
    agent.Finalize(false);
    return 0;
}
