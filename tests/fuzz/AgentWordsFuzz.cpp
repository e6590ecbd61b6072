// An agent's command line as the job manager or an executable hands it: one
// word per line. The context factory and option parsing read any words
// without reading past them, and the first error stays a bounded text.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

    std::vector<std::string> texts{"agent"};
    std::string word;
    for (size_t i = 0; i < size && texts.size() < c_maxWords; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            texts.push_back(word.c_str());
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty() && texts.size() < c_maxWords)
        texts.push_back(word.c_str());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(&text[0]);
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    EvEvent event;
    oraagent::JobWordValues values;
    oraagent::ScanJobWords(argc, argv.data(), event, "fuzz", values);
    OraAgentBase20::CreateContext(argc, argv.data(), 0, "fuzz", &event, eContextInitBasic);

    FuzzAgent agent;
    boost::shared_ptr<OraBaseContext> context = boost::make_shared<OracleContext>();
    context->AllocateContextPrivate();
    context->SetEvent(&event);
    agent.m_context = context;
    const int parsed = agent.ParseArgs(argc, argv.data());
    if (parsed != 0 && parsed != -1)
        std::abort();
    if (context->GetJMToken().size() >= DbContext::kJMTokenSize)
        std::abort();
    agent.SetFirstErr("fuzz", false, "%s", texts.back().c_str());
    if (std::strlen(agent.m_firstErr) >= sizeof(agent.m_firstErr))
        std::abort();
    return 0;
}
