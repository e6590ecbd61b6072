#pragma once

#include <cstddef>

// The utility library's password codec, through which the older agent
// deciphers the stored passwords of the application manager's records. Its
// key is a configuration value ("sPasswordKey" of section "Base"), the same
// one DecryptThePassword uses; there is no built-in key.
class KYPassword {
public:
    // `flags`: the codec's options; the agents pass 0.
    explicit KYPassword(int flags);
    ~KYPassword();
    KYPassword(const KYPassword&) = delete;
    KYPassword& operator=(const KYPassword&) = delete;

    // Deciphers the terminated text `stored` into `plain`, at most `capacity`
    // characters and a terminator (so `plain` holds capacity + 1 bytes); false
    // when it cannot be deciphered or does not fit, with `plain` untouched.
    bool decrypt(const char* stored, char* plain, size_t capacity);
};
