#include "util/standin/FileWrites.h"

#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

namespace filewrites {

namespace {

const size_t c_randomBytes = 6;

}  // namespace

bool RandomName(const std::string& name, const char* infix, std::string& out)
{
    unsigned char random[c_randomBytes] = {};
    if (::getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random)))
        return false;
    static const char hex[] = "0123456789abcdef";
    out = name + infix;
    for (const unsigned char b : random) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace filewrites
