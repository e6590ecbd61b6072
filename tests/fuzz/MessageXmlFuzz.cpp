// Message XML from outside: whatever it is, reading it answers and never
// crashes; what it accepts writes back to XML that reads to the same text.
#include <cstdlib>
#include <string>

#include "msg/CNMessageBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    CNMessageBase message;
    if (message.unserialize(xml) != 0)
        return 0;
    std::string written;
    if (message.serialize(written) != 0)
        std::abort();
    CNMessageBase again;
    std::string rewritten;
    if (again.unserialize(written) != 0 || again.serialize(rewritten) != 0 || rewritten != written)
        std::abort();
    return 0;
}
