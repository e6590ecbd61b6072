// RMAN tag templates: whatever the template and the SID, the tag fits RMAN's
// limit and a SID cannot bring a quote, a semicolon or a control character in.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/RmanNaming.h"
#include "event/EvEvent.h"

namespace {

bool HasUnsafe(const std::string& text)
{
    for (const char c : text)
        if (c == '\'' || c == '"' || c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

}  // namespace

// Input: the SID on the first line, the template after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    std::string sid;
    std::string tag;
    fuzz::SplitFirstLine(data, size, sid, tag);
    const std::string original = tag;
    RmanNaming::TagValues values;
    values.hasSid = !sid.empty();
    values.sid = sid;
    values.jobId = static_cast<long long>(size);
    values.fendralId = 1;
    values.subclientId = 5;
    EvEvent event;
    RmanNaming::ExpandTag(tag, values, static_cast<long long>(size) * 86399, size % 2 == 0, event, "fuzz");
    if (tag.size() > RmanNaming::c_maxTagLength)
        std::abort();
    if (HasUnsafe(RmanNaming::TagSafe(sid)))
        std::abort();
    if (original.find('%') == std::string::npos && original.compare(0, tag.size(), tag) != 0)
        std::abort();
    return 0;
}
