#pragma once

#include <string>
#include <vector>

struct KyUserInfo;

// Runs programs. A command is always an argument vector handed to execvp: no
// shell ever sees it, so quotes, ';', '|', '$' and the like in an argument stay
// literal characters of that argument.
class KyProcess {
public:
    // Splits `command` into words at blanks (double quotes group a word, see
    // CommandLineToArgv) and runs it like the vector form.
    static int system(const std::string& command, std::string& output, std::string& error, int timeoutSeconds = 0,
                      bool mergeErrorIntoOutput = false);

    // Runs argv[0] (searched in PATH when it holds no "/") with the arguments,
    // collects its standard output and standard error, and waits for it. Answers
    // the exit code; 127 when the program cannot be started, -1 when no process
    // could be made, the vector is empty, or its output could no longer be
    // watched (the command is then killed), 128 + n when signal n ended it or
    // the time-out (seconds, 0 for none) killed it. The command inherits no
    // descriptor of the runner's own besides its three standard streams.
    static int system(const std::vector<std::string>& argv, std::string& output, std::string& error,
                      int timeoutSeconds = 0, bool mergeErrorIntoOutput = false);

    // The vector form run as another user: the command takes the user's groups,
    // group id and user id before it starts, and is not started (127) when any
    // of them cannot be taken; -1 when the user's groups cannot be read. Needs
    // a privileged process.
    static int systemAsUser(const std::vector<std::string>& argv, const KyUserInfo& user, std::string& output,
                            std::string& error, int timeoutSeconds = 0);
};
