/*
 * Reads a descriptor in 4096-byte pieces and hands each piece to a callback. A read is refused
 * with EFBIG once the file's stated size, or the bytes actually read, pass the bound. All collects
 * the pieces into one string.
 */
#include "host/files/ChunkedRead.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "host/Refusal.h"

namespace {

const size_t c_readChunk = 4096;

bool TooLarge(const std::string& name, uint64_t maxBytes, std::string& refusal)
{
    return Refusal::Refuse(refusal, std::string(name) + " is larger than " + std::to_string(maxBytes) + " bytes",
                           EFBIG);
}

}  // namespace

bool ChunkedRead::Each(int fd, const std::string& name, uint64_t maxBytes, const Take& take, std::string& refusal)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return Refusal::Refuse(refusal, "cannot read the status of " + std::string(name), errno);
    // A size of 0 is not taken as the truth, because some files report none; such files are bound
    // only by the count of bytes read below.
    if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        return TooLarge(name, maxBytes, refusal);
    uint64_t total = 0;
    char buffer[c_readChunk];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        // A read interrupted by a signal is tried again rather than refused.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refusal::Refuse(refusal, "cannot read " + std::string(name), errno);
        if (got == 0)
            return true;
        total += static_cast<uint64_t>(got);
        // With maxBytes 5000, the first 4096 bytes are handed on, but the second piece brings the
        // total to 8192 and is refused without being handed on.
        if (total > maxBytes)
            return TooLarge(name, maxBytes, refusal);
        take(buffer, static_cast<size_t>(got));
    }
}

bool ChunkedRead::All(int fd, const std::string& name, uint64_t maxBytes, std::string& content, std::string& refusal)
{
    std::string text;
    // The pieces gather in a local string that is swapped in only on success, so a failure partway
    // leaves `content` untouched.
    if (!Each(
            fd, name, maxBytes, [&text](const char* piece, size_t size) { text.append(piece, size); }, refusal))
        return false;
    content.swap(text);
    return true;
}
