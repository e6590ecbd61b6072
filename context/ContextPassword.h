#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tav/DecryptThePassword.h"

// Deciphering a stored password the way the context does everywhere: the
// stored form goes into a working buffer of a fixed size, the platform
// deciphers it in place, and the buffer is wiped before it is released.
namespace ctxpwd {

enum Outcome {
    eDeciphered,       // `plain` holds the deciphered text
    eDecipheredEmpty,  // deciphered to nothing; `plain` is empty
    eNotDeciphered,    // the platform refused; `plain` holds the buffer as it was
    eTooLong,          // the stored form does not fit the buffer; nothing was deciphered
};

inline Outcome Decipher(const std::string& stored, size_t capacity, std::string& plain)
{
    plain.clear();
    const size_t length = std::strlen(stored.c_str());
    if (length >= capacity)
        return eTooLong;
    std::vector<char> buffer(capacity, '\0');
    std::memcpy(buffer.data(), stored.c_str(), length);
    const bool ok = DecryptThePassword(buffer.data(), nullptr) == 0;
    plain.assign(buffer.data());
    volatile char* wipe = buffer.data();
    for (size_t i = 0; i < capacity; ++i)
        wipe[i] = '\0';
    if (!ok)
        return eNotDeciphered;
    return plain.empty() ? eDecipheredEmpty : eDeciphered;
}

}  // namespace ctxpwd
