#pragma once

#include <cstddef>
#include <string>

// The stand-ins' cipher of stored passwords, shared by DecryptThePassword and
// KYPassword: a prefix and the hex digits of the text combined with a key
// stream drawn from the configured key ("sPasswordKey" of section "Base").
// There is no built-in key.
class PasswordCodec {
public:
    // The plain text of a stored password (an empty stored text is an empty
    // password); false when no key is configured or the text is not one this
    // codec made.
    static bool Decipher(const std::string& stored, std::string& plain);
    // The stored form of `plain`; empty when no key is configured.
    static std::string Encipher(const std::string& plain);
    // The longest plain text (in bytes) whose stored form takes at most
    // `storedBytes` bytes.
    static size_t LongestPlain(size_t storedBytes);
};
