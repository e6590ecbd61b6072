#pragma once

#include <cstdarg>
#include <cstddef>

class EvEvent;
class OraJobObject;

// The run's first error, shared by both agent classes: the first message
// recorded stays for the whole run; with the raise flag and a job object it
// also becomes the job's pending reason (a SAP HANA job's event).
class FirstError {
public:
    // Longest message kept, before the full stop and the terminator.
    static const size_t c_textMax = 1021;

    // Where one agent keeps and reports its first error.
    struct Holder {
        EvEvent& log;
        char* text;  // the agent's first-error buffer, more than c_textMax + 1 bytes
        OraJobObject* jobObject;
        bool hana;  // the job's application is SAP HANA
        // Whether a dropped later error says which one stands.
        bool logWhenAlreadySet;
    };

    // Records the formatted message unless one is recorded already. Always -1,
    // the answer of the failing operation that records it.
    static int Record(const Holder& holder, const char* tag, bool raise, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
};
