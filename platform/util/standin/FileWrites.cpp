/*
 * Makes temporary names from random bytes, creates those files exclusively, and writes buffers in
 * full. Creation retries only when a name is taken. The random source is a function pointer held
 * atomically, so a test can install its own between calls.
 */
#include "util/standin/FileWrites.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace filewrites {

namespace {

const size_t c_randomBytes = 8;
// The names tried before giving up: only a name somebody took is passed over.
const int c_tempAttempts = 8;

bool SystemRandom(unsigned char* bytes, size_t count)
{
    return ::getrandom(bytes, count, 0) == static_cast<ssize_t>(count);
}

std::atomic<RandomBytes> g_randomBytes{&SystemRandom};

}  // namespace

bool TempName(std::string& out)
{
    unsigned char random[c_randomBytes] = {};
    // A failing source that left errno at 0 gets EAGAIN, so the caller still sees a cause.
    if (!g_randomBytes.load()(random, sizeof(random))) {
        if (errno == 0)
            errno = EAGAIN;
        return false;
    }
    static const char hex[] = "0123456789abcdef";
    out = c_tempPrefix;
    // Each byte gives two hex digits, high nibble first: eight bytes make sixteen digits, and byte
    // 0x3c gives "3c".
    for (const unsigned char b : random) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return true;
}

int CreateTemp(int folderFd, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < c_tempAttempts; ++attempt) {
        if (!TempName(name))
            return -1;
        const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // A success, or any error but EEXIST, ends the loop; after c_tempAttempts taken names,
        // errno is left at EEXIST.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes would loop for ever, so it is reported as EIO.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A null source puts back the getrandom one.
RandomBytes SetRandomBytes(RandomBytes source) { return g_randomBytes.exchange(source ? source : &SystemRandom); }

}  // namespace filewrites
