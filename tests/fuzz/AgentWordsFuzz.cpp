// An agent's command line as the job manager or an executable hands it: one
// word per line. The context factory and option parsing read any words
// without reading past them, and the first error stays a bounded text.
#include <cstdlib>
#include <cstring>
#include <string>

#include <boost/make_shared.hpp>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "agent/OraAgentBase20JobWords.h"
#include "contexts/OracleContext.h"
#include "event/EvEvent.h"

namespace {

const size_t c_maxWords = 64;

class FuzzAgent : public OraAgentBase20 {
public:
    int Run() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    // Trace files belong to the fuzzer's own folder.
    setenv("ORA_SYSTEM_TEMP_DIR", fuzz::TempDir().c_str(), 1);
    setenv("ORA_REGISTRY_ROOT", fuzz::TempDir().c_str(), 1);

    fuzz::Words words(data, size, c_maxWords);
    const int argc = words.argc();
    char** const argv = words.argv();

    EvEvent event;
    oraagent::JobWordValues values;
    oraagent::ScanJobWords(argc, argv, event, "fuzz", values);
    OraAgentBase20::CreateContext(argc, argv, 0, "fuzz", &event, eContextInitBasic);

    FuzzAgent agent;
    boost::shared_ptr<OraBaseContext> context = boost::make_shared<OracleContext>();
    context->AllocateContextPrivate();
    context->SetEvent(&event);
    agent.m_context = context;
    const int parsed = agent.ParseArgs(argc, argv);
    if (parsed != 0 && parsed != -1)
        std::abort();
    if (context->GetJMToken().size() >= DbContext::kJMTokenSize)
        std::abort();
    agent.SetFirstErr("fuzz", false, "%s", argv[argc - 1]);
    if (std::strlen(agent.m_firstErr) >= sizeof(agent.m_firstErr))
        std::abort();
    return 0;
}
