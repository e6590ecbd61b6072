#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/SecretText.h"

// The connect string the agents' Oracle tools log in with, and the deciphering
// of the password it carries.
class OraConnectString {
public:
    static constexpr size_t c_passwordSize = 257;  // a stored password holds at most 256 characters

    // user "/" password ["@" service]; "/" alone when the password is empty
    // and no wallet is used, or when the user is "/" itself. `emptyPassword`
    // tells the caller that "/" was chosen for want of a password. Built in
    // one buffer reserved for the whole text, so no shorter copy is left.
    static SecretText Build(std::string_view user, std::string_view password, std::string_view service, bool wallet,
                            bool& emptyPassword);
    // Deciphers a stored password into `plain`; false, with `plain` empty,
    // when it cannot be or its stored form does not fit the buffer or holds a NUL.
    static bool Decipher(const std::string& stored, SecretText& plain);
    // The same through `inPlace`, which deciphers the c_passwordSize-byte
    // buffer it is given in place and answers 0 on success.
    static bool Decipher(const std::string& stored, SecretText& plain, const std::function<int(char*)>& inPlace);
    // Overwrites a secret held in a plain buffer before its memory is given back.
    static void Wipe(char* secret, size_t size);
};
