#pragma once

#include <string>
#include <vector>

#include "common/host/HostUser.h"

// Runs programs of the host. A command is always an argument vector handed to
// execvp: no shell and no splitter ever sees it, so quotes, blanks, ';', '|',
// '$' and the like in an argument stay literal characters of that argument.
class HostProcess {
public:
    // Runs argv[0] (searched in PATH when it holds no "/") with the arguments,
    // collects its standard output and standard error, and waits for it.
    // Answers the exit code; 127 when the program cannot be started, -1 when no
    // process could be made, the vector is empty, or its output could no
    // longer be watched (the command is then killed), 128 + n when signal n
    // ended it or the time-out (seconds, 0 for none) killed it. The command
    // reads nothing (its standard input is /dev/null) and inherits no
    // descriptor of the runner's own besides its three standard streams.
    static int Run(const std::vector<std::string>& argv, std::string& output, std::string& error,
                   int timeoutSeconds = 0, bool mergeErrorIntoOutput = false);

    // Run as another user: the command takes the user's groups, group id and
    // user id before it starts, and is not started (127) when any of them
    // cannot be taken; -1 when the user's groups cannot be read. Whatever it
    // reads or writes, it does with that user's rights only. Needs a
    // privileged process (HostUsers::IsPrivileged).
    static int RunAsUser(const std::vector<std::string>& argv, const HostUser& user, std::string& output,
                         std::string& error, int timeoutSeconds = 0);
};
