// The older agent's media-parameters file. Its reader takes any bytes, and
// every value it keeps is one line's text, trimmed, within the line limit.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "event/EvEvent.h"
#include "jobmgr/DataPathOption.h"
#include "legacy/OraAgentBase.h"

namespace {

const size_t c_lineLimit = OraAgentBase::c_mediaParamsLineLimit;

// Run is overridden so the agent can be constructed here, and SetEvent is made public so the test
// can attach an event.
class FuzzLegacyAgent : public OraAgentBase {
public:
    int Run() override { return 0; }
    using OraAgentBase::SetEvent;
};

void CheckValue(const std::string& value)
{
    // A value fails if it is longer than the limit, holds a line break or a NUL, or starts or ends
    // with a space. An empty value passes.
    if (value.size() > c_lineLimit || value.find('\n') != std::string::npos || value.find('\0') != std::string::npos ||
        (!value.empty() && (value.front() == ' ' || value.back() == ' ')))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    const std::string path = fuzz::TempDir() + "/media.params";
    // The fuzz bytes become the whole file, unchanged.
    fuzz::WriteFile(path, data, size);

    EvEvent event;
    FuzzLegacyAgent agent;
    agent.SetEvent(&event);
    DataPathOption dataPath;
    // Whatever the file holds, the reader must answer 0.
    if (agent.ParseMediaParamsInputFile(&dataPath, path) != 0)
        std::abort();
    CheckValue(dataPath.m_storagePolicy);
    CheckValue(dataPath.m_dataMover);
    CheckValue(dataPath.m_library);
    CheckValue(dataPath.m_drivePool);
    // If any value was kept, the data path must be marked valid. With none kept, m_valid is not
    // checked.
    const bool any = !dataPath.m_storagePolicy.empty() || !dataPath.m_dataMover.empty() ||
                     !dataPath.m_library.empty() || !dataPath.m_drivePool.empty();
    if (any && !dataPath.m_valid)
        std::abort();
    return 0;
}
