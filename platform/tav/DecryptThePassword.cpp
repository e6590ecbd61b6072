/*
 * Deciphers a stored password in place through PasswordCodec, can also widen it into a caller's
 * wide buffer, and wipes the temporary plain copy before returning.
 */
#include "tav/DecryptThePassword.h"

#include <algorithm>
#include <cstring>

#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"

int DecryptThePassword(char* password, wchar_t* widePassword, size_t wideSize)
{
    if (sim::Hit(sim::call::DecryptThePassword) || !password)
        return -1;
    std::string plain;
    if (!PasswordCodec::Decipher(password, plain))
        return -1;
    // The plain text is shorter than the stored form, so it fits in place.
    std::memcpy(password, plain.c_str(), plain.size() + 1);
    if (widePassword && wideSize > 0) {
        size_t i = 0;
        // Stops one short of wideSize so the terminator always fits; e.g. wideSize 4 and a
        // 6-character password copies 3 characters.
        for (; i < plain.size() && i + 1 < wideSize; ++i)
            widePassword[i] = static_cast<unsigned char>(plain[i]);
        widePassword[i] = L'\0';
    }
    std::fill(plain.begin(), plain.end(), '\0');
    return 0;
}
