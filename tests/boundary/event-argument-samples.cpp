// Samples for tests/check-raw-event-arguments.sh, compiled as the core's
// sources are: SAMPLE 0 hands arguments through the entry and must compile;
// each other SAMPLE hands a raw text with `<<` and must not.
#include <string>

#include "common/ShownFormat.h"
#include "jobmgr/KYJobClient.h"

void Samples(EvEvent& event, KYJobClient& client, EvMessageContainer& message, ArgumentInfo& list, const char* text,
             const std::string& name)
{
#if SAMPLE == 0
    ORA_EVENT_ARGS(event, text, name, Shown::Own("own"));
    ORA_EVENT_ARGS(client, "literal", name);
    ORA_EVENT_ARGS(message, text, int32_t(3));
    ORA_EVENT_ARGS(list, name, 4);
    message << 5;
#elif SAMPLE == 1
    event << text;
#elif SAMPLE == 2
    client << name.c_str();
#elif SAMPLE == 3
    message << "literal";
#elif SAMPLE == 4
    list << text;
#elif SAMPLE == 5
    [&](const char* raw) { event << raw; }(text);
#endif
}
