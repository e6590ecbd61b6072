// The Oracle information library's answer to the session query of a command
// id, as any instance may give it: the fields are read without reading past
// the answer, the composed id keeps its bounds, and only a safe id passes
// (one without a NUL inside among them).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "agentshared/CommandIdText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    CommandIdText::SessionAnswer parsed;
    if (!CommandIdText::ParseSessionAnswer(answer, parsed))
        return 0;
    if (parsed.pid.size() > CommandIdText::c_maxAnswer || parsed.host.size() > CommandIdText::c_maxAnswer)
        std::abort();
    bool dropped = false;
    const std::string id = CommandIdText::Compose("ORCL_DATA", parsed.pid, dropped);
    if (parsed.pid.size() <= CommandIdText::c_shortLimit && id.size() > CommandIdText::c_shortLimit + 1)
        std::abort();
    if (CommandIdText::IsSafe(id) &&
        (id.find('/') != std::string::npos || id.find("..") != std::string::npos || id.find('\0') != std::string::npos))
        std::abort();
    return 0;
}
