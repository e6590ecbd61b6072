/*
 * Implements KYPassword::decrypt on PasswordCodec, copying the deciphered text out only when it
 * fits and wiping the temporary copy.
 */
#include "tav/KYPassword.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"

// The stand-in has a single scheme; its options change nothing.
KYPassword::KYPassword(int) {}

KYPassword::~KYPassword() = default;

bool KYPassword::decrypt(const char* stored, char* plain, size_t capacity)
{
    if (sim::Hit(sim::call::KYPassword::decrypt) || !stored || !plain)
        return false;
    std::string text;
    // Exactly capacity characters still fit, since plain holds capacity plus the terminator.
    const bool ok = PasswordCodec::Decipher(stored, text) && text.size() <= capacity;
    if (ok)
        std::memcpy(plain, text.c_str(), text.size() + 1);
    std::fill(text.begin(), text.end(), '\0');
    return ok;
}
