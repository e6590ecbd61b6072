#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads an open file piece by piece, never more than a bound, so that no
// caller holds or scans more of a file than it allows. Failures leave errno
// set and a reason, naming the file by `name`, in `refusal`.
class ChunkedRead {
public:
    // Takes one piece of the file, in order.
    typedef std::function<void(const char* piece, size_t size)> Take;

    // Hands every piece of `fd` to `take` up to the end of the file. A file
    // of more than `maxBytes` is refused (EFBIG): by its size before anything
    // is read, or, when it grows while it is read, at the piece that would
    // pass the bound, which is not handed on.
    static bool Each(int fd, const std::string& name, uint64_t maxBytes, const Take& take, std::string& refusal);
    // The whole content of `fd`, at most `maxBytes`; `content` is left as it
    // was unless the read succeeds.
    static bool All(int fd, const std::string& name, uint64_t maxBytes, std::string& content, std::string& refusal);
};
