#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The connect string the agents' Oracle tools log in with, and the wiping of
// the password texts it is made from.
class OraConnectString {
public:
    static constexpr size_t c_passwordSize = 257;  // a stored password holds at most 256 characters

    // user "/" password ["@" service]; "/" alone when the password is empty
    // and no wallet is used, or when the user is "/" itself. `emptyPassword`
    // tells the caller that "/" was chosen for want of a password.
    static std::string Build(const std::string& user, const std::string& password, const std::string& service,
                             bool wallet, bool& emptyPassword);
    // Deciphers a stored password into `plain`; false when it cannot be.
    // The working buffer is wiped on every path.
    static bool Decipher(const std::string& stored, std::string& plain);
    // The same through `inPlace`, which deciphers the c_passwordSize-byte
    // buffer it is given in place and answers 0 on success.
    static bool Decipher(const std::string& stored, std::string& plain, const std::function<int(char*)>& inPlace);
    // Overwrites a secret before its memory is given back.
    static void Wipe(std::string& secret);
    static void Wipe(char* secret, size_t size);
};
