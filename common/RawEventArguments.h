#pragma once

// A text handed raw to an event object, a job client, an event message or an
// argument list reaches the server as it is: the core hands event arguments
// only through ORA_EVENT_ARGS (common/ShownFormat.h), which needs none of the
// classes' `<<`. A core file that includes one of those classes includes this
// header beside it (include_boundary, tests/checks/), so that `<<` into one of them
// does not compile there, whatever it hands: each of these is as good a match
// as the class's own `operator<<` (for a derived class, such as a job client,
// a better one), so the call is ambiguous or names a deleted function. An
// argument list handed whole (`event << &list`) and a number are refused too:
// the list may hold raw texts, and the entry passes numbers itself. Naming
// `operator<<` outright (`event.operator<<(t)`, `&EvEvent::operator<<`) is
// what printf_calls (tests/checks/) refuses.
//
// The rule binds the library's own sources: the executables built on the
// installed headers, and the tests, hand arguments as the classes allow.

#if defined(ORADBAGENT_BUILDING)

#include <cstdint>

class ArgumentInfo;
class EvEvent;
class EvMessageContainer;

EvEvent& operator<<(EvEvent& to, const char* text) = delete;
EvEvent& operator<<(EvEvent& to, const ArgumentInfo* arguments) = delete;
ArgumentInfo& operator<<(ArgumentInfo& to, const char* text) = delete;
ArgumentInfo& operator<<(ArgumentInfo& to, int32_t value) = delete;
EvMessageContainer& operator<<(EvMessageContainer& to, const char* text) = delete;
EvMessageContainer& operator<<(EvMessageContainer& to, int32_t value) = delete;

#endif
