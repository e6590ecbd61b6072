#pragma once

#include <string>

// Names the agent builds from a text that the server, a task or a file gave
// (an instance name, a SID) and hands to the system as C texts: the names of
// configuration values and of named locks. A NUL inside would end such a
// name early, so that it named another value or lock: the one of the
// instance that the part before the NUL names. A name that holds a NUL names
// nothing: a read under it finds no value, and a write, a delete or a lock
// under it is not made.
class SystemName {
public:
    // Whether `name` reaches the system whole: it holds no NUL.
    static bool IsWhole(const std::string& name);
    // `name` for a log line, each NUL shown as "\x00".
    static std::string Shown(const std::string& name);
};
