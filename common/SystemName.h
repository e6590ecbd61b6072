#pragma once

#include <cstddef>
#include <string>

// Names the agent builds from a text that the server, a task or a file gave
// (an instance name, a SID) and hands to the system as C texts: the names of
// configuration values and of named locks. A NUL inside would end such a
// name early, so that it named another value or lock: the one of the
// instance that the part before the NUL names. A name that holds a NUL names
// nothing: a read under it finds no value, and a write, a delete or a lock
// under it is not made.
//
// Such names, and the paths a task names, also reach log lines and failure
// texts, which they must not break into lines of their own making: they are
// shown there only through Shown.
class SystemName {
public:
    static const size_t c_wholeName = static_cast<size_t>(-1);

    // Whether `name` reaches the system whole: it holds no NUL.
    static bool IsWhole(const std::string& name);
    // Whether `text` holds an ASCII control character (NUL and DEL among
    // them), whatever the process's locale says.
    static bool HoldsControl(const std::string& text);
    // `name` for a log line or a failure text: every control character, every
    // byte beyond ASCII and the backslash shown as "\xNN" (upper-case hex), so
    // that it starts no line, moves no cursor and cannot pass for an escape;
    // cut after `maxShown` bytes with "..." behind.
    static std::string Shown(const std::string& name, size_t maxShown = c_wholeName);
    // The same for a C text; no text at all shows as an empty one.
    static std::string Shown(const char* name, size_t maxShown = c_wholeName);
};
