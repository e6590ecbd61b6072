#pragma once

#include <string>

// Names the agent builds from a text that the server, a task or a file gave
// (an instance name, a SID) and hands to the system as C texts: the names of
// configuration values and of named locks. A NUL inside would end such a
// name early, so that it named another value or lock: the one of the
// instance that the part before the NUL names. A name that holds a NUL names
// nothing: a read under it finds no value, and a write, a delete or a lock
// under it is not made.
//
// Such names, and the paths a task names, reach log lines and failure texts
// only as ShownText.
class SystemName {
public:
    // Whether `name` reaches the system whole: it holds no NUL.
    static bool IsWhole(const std::string& name);
    // Whether `text` holds an ASCII control character (NUL and DEL among
    // them), whatever the process's locale says.
    static bool HoldsControl(const std::string& text);
    // Whether `name` names one entry of a folder and nothing else wherever a
    // program puts it into a path: not empty, no "/", neither "." nor "..",
    // and no control byte.
    static bool IsPlainName(const std::string& name);
};
