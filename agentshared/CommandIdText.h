#pragma once

#include <cstddef>
#include <string>

#include "agentshared/AgentFieldSizes.h"

// The texts of a command id: the answer of the session query that names the
// RMAN client of a channel, the shortening of an id to fit a service name,
// and the check that an id can name a file.
class CommandIdText {
public:
    // The session query's answer is read only this far: its first row holds
    // everything the id needs.
    static const size_t c_maxAnswer = 4096;
    // The session query, formatted with the process id, fits this many bytes.
    static constexpr size_t c_statementSize = 512;
    // The longest id that may name a service and a lock file.
    static const size_t c_maxId = 127;
    // Name part and process id of a shortened id take this many characters.
    static const size_t c_shortLimit = 30;
    // An agent's command-id buffer: at most 512 characters and the terminator.
    static constexpr size_t c_bufferSize = agentfield::c_commandIdSize;

    struct SessionAnswer {
        std::string pid;
        std::string host;  // empty when the answer names no host
    };

    // Splits the first row of "U,<pid>[,<host>]" at the commas and trims the
    // fields. False when the answer has fewer than two fields.
    static bool ParseSessionAnswer(const std::string& answer, SessionAnswer& parsed);

    // prefix + "_" + pid, the prefix cut so that prefix and pid take at most
    // c_shortLimit characters; a pid that alone takes them is dropped. A
    // `dropped` flag tells the caller the pid was dropped.
    static std::string Compose(std::string prefix, std::string pid, bool& dropped);

    // True when the id can name a file: not empty, at most `maxLength`
    // characters of letters, digits and "_$#.-" (no NUL), not starting with
    // "-" and never "." or "..".
    static bool IsSafe(const std::string& id, size_t maxLength = c_maxId);
};
