#pragma once

#include <string>

// The Oracle home's "orabase" utility, which prints the home's ORACLE_BASE.
// It runs without a shell: as the Oracle OS user when the process is
// privileged (never as root or a user in root's group), else as the process
// itself; in a session of its own, with no descriptor of the agent's, and
// within bounds of time and output (HostProcess). Its LD_LIBRARY_PATH is the
// home's lib64 and lib folders, built here: never the agent's own.
class OraBaseUtility {
public:
    // The utility's path in the home: <home>/bin/orabase.
    static std::string Path(const std::string& oracleHome);

    // Whether a regular file stands at the utility's path; when not, the
    // system's error number of the test (0 for an entry of another kind).
    static bool Exists(const std::string& oracleHome, int& errorNumber);

    // Why the utility's LD_LIBRARY_PATH names none of the home's folders, in
    // words for a log line: the loader would not read the home as that one
    // folder (PathList). Null when it names them.
    static const char* LibraryPathRefusal(const std::string& oracleHome);

    // Runs the utility and answers its exit code with its output; -1 when it
    // was not run or not let end, with the reason in `error`: a home that is
    // not absolute, no regular file at the utility's path, (privileged) a
    // user that is unknown, root or in root's group, more output than one
    // path, or more time than it needs.
    static int Run(const std::string& oracleHome, const std::string& osUser, std::string& output, std::string& error);

    // The ORACLE_BASE that the utility's output names: the output without the
    // blanks and line ends around it. The utility is the Oracle user's code,
    // so only an absolute path with no control byte that a path can hold is
    // taken; otherwise `base` is left empty and false answered, with the
    // reason in `problem`.
    static bool BaseOf(const std::string& output, std::string& base, std::string& problem);
};
