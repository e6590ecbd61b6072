// Samples for tests/check-raw-event-arguments.sh, compiled as the core's
// sources are (with the include the core's rule asks for): SAMPLE 0 hands arguments through the entry and must compile;
// each other SAMPLE hands an event something raw and must be refused, by the
// compiler (`<<`) or by tests/check-printf-calls.sh (a named `operator<<`).
#include <string>

#include "common/RawEventArguments.h"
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
#elif SAMPLE == 6
    event << &list;
#elif SAMPLE == 7
    client << &list;
#elif SAMPLE == 8
    message << 5;
#elif SAMPLE == 9
    list << int16_t(5);
#elif SAMPLE == 10
    event.operator<<(text);
#elif SAMPLE == 11
    client.EvEvent::operator<<(text);
#elif SAMPLE == 12
    ArgumentInfo raw;
    raw.operator<<(text);
    event << &raw;
#elif SAMPLE == 13
    message.operator<<(text);
#elif SAMPLE == 14
    EvEvent& (EvEvent::*append)(const char*) = &EvEvent::operator<<;
    (client.*append)(text);
#endif
}
