#pragma once

#include <string>
#include <vector>

#include "host/HostUser.h"

// The environment of a program run as another user, built as a reset change
// of user builds it: nothing of the runner's unless it is on the kept list.
// The user's own HOME, USER, LOGNAME and SHELL (/bin/sh when the user has
// none) and a PATH of the system's folders come first; then, from the
// process's environment, only what the Oracle tools are known to read:
// ORACLE_HOME, ORACLE_BASE, ORACLE_SID, ORACLE_UNQNAME, TNS_ADMIN, SQLPATH,
// every NLS_ and LC_ variable, LANG and TZ, and the names kept with Keep.
// Root's folders, credentials and shell settings (TMPDIR, PWD, KRB5CCNAME,
// SSH_AUTH_SOCK, BASH_ENV, GCONV_PATH, a proxy and its password, ...) never
// reach the program; neither does any LD_ variable of the process's, kept or
// not (the runner may still give the program one it built: HostProcess).
class UserEnvironment {
public:
    // The search path of a user's program: none of the runner's folders.
    static constexpr const char* c_userPath = "/usr/local/bin:/usr/bin:/bin";
    // A user without a shell in the user database gets the system's.
    static constexpr const char* c_defaultShell = "/bin/sh";

    // Keeps the process's variable `name` for the users' programs from now on:
    // a customised variable that the configuration sets for the Oracle tools.
    // A name the user's own values stand for, or one of the dynamic loader's,
    // stays out all the same.
    static void Keep(const std::string& name);
    // Forgets the names Keep added (a process that reads its configuration
    // again, such as a test).
    static void ForgetKept();

    // Whether a variable of the process's environment of that name reaches a
    // user's program.
    static bool Kept(const std::string& name);

    // The "NAME=value" entries of `user`'s program, each name once: of a name
    // the process's environment holds twice, the first (as getenv reads it).
    static std::vector<std::string> Of(const HostUser& user);
};
