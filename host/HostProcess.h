#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/HostUser.h"

// Runs programs of the host. A command is always an argument vector handed to
// execvp: no shell and no splitter ever sees it, so quotes, blanks, ';', '|',
// '$' and the like in an argument stay literal characters of that argument.
//
// The command starts in `/`, not in the runner's working folder, and in a
// session of its own, without the runner's controlling terminal; it reads nothing (its standard input is /dev/null) and
// inherits no descriptor besides its three standard streams, whatever the
// runner left open to children. It runs under the caller's limits: when it
// writes more than the caller can use, or has not ended (its output included:
// a process it left behind may hold it open) when its time is up, its whole
// process group is killed and the run fails.
class HostProcess {
public:
    struct Limits {
        // The most that standard output, and standard error, may each hold.
        size_t outputBytes;
        // How long the command and its output may take; at least 1.
        int seconds;
    };

    // Answered, with the reason in `error`, for a run that was not made or
    // not let end: a calling thread that acts as another user (ActAsUser),
    // no command, a user who may not be lent, limits that bound nothing, no
    // process, output that could no longer be watched, too much output, too
    // much time.
    static constexpr int c_notRun = -1;
    // The command could not be started as asked (no such program, or the
    // user's identity could not be taken wholly).
    static constexpr int c_cannotStart = 127;
    // The reasons of a run that was not let end.
    static constexpr const char* c_outputTooLong = "the command's output is longer than can be used";
    static constexpr const char* c_timedOut = "the command did not end within its time";
    // The reason of a run asked for while the calling thread acts as another
    // user: the program would start as root.
    static constexpr const char* c_actingAsUser =
        "the calling thread acts as another user: no program is started from it";

    // "NAME=value" entries that the caller builds for one command: each
    // replaces the variable of that name the command would get otherwise.
    // The only way a variable the kept list leaves out (an LD_ one) reaches
    // a user's program: a value the runner was given never does.
    typedef std::vector<std::string> Variables;

    // Runs argv[0] (searched in PATH when it holds no "/") with the arguments
    // and the process's environment with `given` in it, collects its standard
    // output and standard error, and waits for it. Answers its exit code,
    // 128 + n when signal n ended it, c_cannotStart, or c_notRun.
    static int Run(const std::vector<std::string>& argv, const Limits& limits, std::string& output, std::string& error,
                   bool mergeErrorIntoOutput = false, const Variables& given = Variables());

    // Run as another user: the command takes the user's groups, group id and
    // user id and holds no capability before it starts, so whatever it reads
    // or writes, it does with that user's rights only. Its environment is the
    // kept list of UserEnvironment: the user's HOME, USER, LOGNAME and SHELL,
    // PATH set to UserEnvironment::c_userPath (where a command without "/"
    // is searched), and of the process's own only the variables the Oracle
    // tools read; nothing else of the runner's; then the variables `given`.
    // Root, and a user in root's group, are refused
    // (HostUsers::LendableGroups). Needs a privileged process
    // (HostUsers::IsPrivileged); elsewhere the identity cannot be taken
    // (c_cannotStart).
    static int RunAsUser(const std::vector<std::string>& argv, const HostUser& user, const Limits& limits,
                         std::string& output, std::string& error, const Variables& given = Variables());
};
