#pragma once

#include <string>

// Runs programs for the utility library's callers.
class KyProcess {
public:
    // Splits `command` into words at blanks (double quotes group a word, as
    // CommandLineToArgv does) and runs the first word, searched in PATH, with
    // the rest as its arguments; no shell sees the words. Collects the
    // command's standard output and standard error (the error into the output
    // when `mergeErrorIntoOutput`) and waits for it. Answers the exit code; 127
    // when the program cannot be started, -1 when the command is empty or no
    // process could be made, 128 + n when signal n ended it or the time-out
    // (seconds, 0 for none) killed it.
    static int system(const std::string& command, std::string& output, std::string& error, int timeoutSeconds = 0,
                      bool mergeErrorIntoOutput = false);
};
