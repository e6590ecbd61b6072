#pragma once

#include <cstring>
#include <string>

#include "common/SecretText.h"
#include "tav/DecryptThePassword.h"

// Deciphering a stored password the way the context does everywhere: the
// stored form goes into a working buffer of a fixed size, the platform
// deciphers it in place, and only a deciphered text comes out: a stored form
// that does not decipher whole is never taken for the password.
namespace ctxpwd {

// The working buffer every stored password is deciphered in, the terminator
// included.
const size_t c_bufferSize = 1024;

enum Outcome {
    eDeciphered,       // `plain` holds the deciphered text
    eDecipheredEmpty,  // deciphered to nothing; `plain` is empty
    eNotDeciphered,    // the platform refused; `plain` is empty
    eTooLong,          // the stored form does not fit the buffer; nothing was deciphered
};

inline Outcome Decipher(const std::string& stored, size_t capacity, SecretText& plain)
{
    plain.clear();
    const size_t length = std::strlen(stored.c_str());
    if (length >= capacity)
        return eTooLong;
    // Cut at a NUL inside, the stored form would decipher to another password.
    if (length != stored.size())
        return eNotDeciphered;
    // The working buffer is `plain` itself, so no other copy of the
    // deciphered text is made and released.
    char* buffer = plain.Buffer(capacity);
    std::memcpy(buffer, stored.c_str(), length);
    if (DecryptThePassword(buffer, nullptr) != 0) {
        plain.clear();
        return eNotDeciphered;
    }
    plain.Settle();
    return plain.empty() ? eDecipheredEmpty : eDeciphered;
}

}  // namespace ctxpwd
