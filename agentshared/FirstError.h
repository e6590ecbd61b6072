#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class EvEvent;
class OraJobObject;
class Shown;

// The run's first error, shared by both agent classes: the first message
// recorded stays for the whole run; with the raise flag and a job object it
// also becomes the job's pending reason (a SAP HANA job's event).
class FirstError {
public:
    // Longest message kept, before the full stop and the terminator.
    static const size_t c_textMax = 1021;
    // An agent's first-error buffer: the message, its full stop and the terminator fit.
    static constexpr size_t c_bufferSize = 1024;
    // The event a SAP HANA job's first error goes out as.
    static constexpr int32_t c_hanaFirstErrEvent = 0x12000092;

    // Where one agent keeps and reports its first error.
    struct Holder {
        EvEvent& log;
        char* text;  // the agent's first-error buffer of c_bufferSize bytes
        OraJobObject* jobObject;
        bool hana;  // the job's application is SAP HANA
        // Whether a dropped later error says which one stands.
        bool logWhenAlreadySet;
    };

    // Records the message, cut to c_textMax characters with a full stop
    // behind, unless one is recorded already; an empty one records nothing.
    // Always -1, the answer of the failing operation that records it.
    static int Record(const Holder& holder, const char* tag, bool raise, const Shown& message);
    // The same for a message composed of values as a caller outside the core
    // passes them: the whole composed text is shown, its format included.
    static int RecordRaw(const Holder& holder, const char* tag, bool raise, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
};
