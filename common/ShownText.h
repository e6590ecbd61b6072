#pragma once

#include <cstddef>
#include <string>

// The form in which a text the process did not make (a server record, a task
// option, a file's line, another program's output) reaches a log line, a
// failure text or a screen: it must not start lines of its own, move a
// terminal's cursor or pass for an escape there.
class ShownText {
public:
    static const size_t c_whole = static_cast<size_t>(-1);

    // `text` with every control character, every byte beyond ASCII and the
    // backslash shown as "\xNN" (upper-case hex); cut after `maxShown` bytes
    // with "..." behind.
    static std::string Of(const std::string& text, size_t maxShown = c_whole);
    // The same for a C text; no text at all shows as an empty one.
    static std::string Of(const char* text, size_t maxShown = c_whole);
};
