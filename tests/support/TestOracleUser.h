#pragma once

#include <sys/types.h>

#include <string>

// The Oracle OS user of the tests that read or write a named file with that
// user's rights. Run as root, it is nobody (65534), an unprivileged user that
// the host's user database knows; run as a plain user, it is that user, the
// only one a process that is not privileged can act as.
class TestOracleUser {
public:
    // The tests run as root and can act as any user.
    static bool Privileged();
    static std::string Name();
    static uid_t Uid();
    static gid_t Gid();
    // Gives `path` to that user with exactly `mode`; a plain user's files are
    // its own already. False when either cannot be done.
    static bool Give(const std::string& path, mode_t mode);
    // Makes a folder of that user's with exactly `mode`.
    static bool MakeFolder(const std::string& path, mode_t mode);
    // Lets that user pass through `folder`, which a test's temporary folder
    // (made for its creator alone) does not.
    static bool LetThrough(const std::string& folder);
};
