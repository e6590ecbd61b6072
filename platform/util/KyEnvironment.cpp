/*
 * Thin wrappers over getenv, setenv, unsetenv, gettid, errno and getpwuid_r, each with its own
 * return convention.
 */
#include "util/KyEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "sim/SimEnvironment.h"

size_t GETENVIRONMENTVARIABLE(const char* name, char* buffer, size_t size)
{
    if (!name)
        return 0;
    const char* value = std::getenv(name);
    if (!value || !*value)
        return 0;
    const size_t length = std::strlen(value);
    // Example: for the value "abc", a size of 3 returns 4 and leaves an empty text, while a size
    // of 4 copies the value and returns 3.
    if (!buffer || length + 1 > size) {
        // A cut value would be a wrong value; hand out nothing instead.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return length + 1;
    }
    std::memcpy(buffer, value, length + 1);
    return length;
}

int SETENVIRONMENTVARIABLE(const char* name, const char* value)
{
    // Empty names, names containing '=' and null values fail with EINVAL before setenv is called.
    if (!name || !*name || std::strchr(name, '=') || !value) {
        errno = EINVAL;
        return 0;
    }
    // A name the simulation environment refuses fails with EPERM.
    if (sim::Environment().Refuses(name)) {
        errno = EPERM;
        return 0;
    }
    return ::setenv(name, value, 1) == 0 ? 1 : 0;
}

int UnsetEnv(const char* name)
{
    if (!name || !*name || std::strchr(name, '=')) {
        errno = EINVAL;
        return -1;
    }
    return ::unsetenv(name) == 0 ? 0 : -1;
}

// This is the kernel's thread id, not pthread_self.
int GETCURRENTTHREADID() { return static_cast<int>(::syscall(SYS_gettid)); }

int GETLASTERROR() { return errno; }

int GetCurrentOSUser(std::string& user)
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when there is no fixed limit, so 16384 bytes is used instead.
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> scratch(static_cast<size_t>(bufferSize));
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found || !found->pw_name ||
        !*found->pw_name)
        return 0;
    user = found->pw_name;
    return 1;
}
