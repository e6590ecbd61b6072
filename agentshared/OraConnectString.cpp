/*
 * Builds the user/password@service text the tools log in with inside a SecretText. It also
 * deciphers a stored password straight into a SecretText's own buffer. The two-argument Decipher
 * passes DecryptThePassword as the in-place step, and the three-argument form takes the step from
 * the caller.
 */
#include "agentshared/OraConnectString.h"

#include <cstring>

#include "tav/DecryptThePassword.h"

namespace {
const char c_slash = '/';
const char c_at = '@';
}  // namespace

SecretText OraConnectString::Build(std::string_view user, std::string_view password, std::string_view service,
                                   bool wallet, bool& emptyPassword)
{
    // With wallet true, an empty password does not force "/": user "u", password "" and service ""
    // build "u/".
    emptyPassword = password.empty() && !wallet;
    SecretText connect;
    if (emptyPassword || user == std::string_view(&c_slash, 1)) {
        connect += c_slash;
        return connect;
    }
    // The exact total is reserved so the appends below never reallocate. For "u", "pw" and "svc"
    // that is 1 + 1 + 2 + (1 + 3) = 8.
    connect.reserve(user.size() + 1 + password.size() + (service.empty() ? 0 : 1 + service.size()));
    connect.Append(user.data(), user.size());
    connect += c_slash;
    connect.Append(password.data(), password.size());
    if (!service.empty()) {
        connect += c_at;
        connect.Append(service.data(), service.size());
    }
    return connect;
}

bool OraConnectString::Decipher(const std::string& stored, SecretText& plain)
{
    return Decipher(stored, plain, [](char* buffer) { return DecryptThePassword(buffer); });
}

bool OraConnectString::Decipher(const std::string& stored, SecretText& plain, const std::function<int(char*)>& inPlace)
{
    // A stored form cut to the buffer, or at a NUL inside it, would decipher
    // to another password.
    if (stored.size() >= c_passwordSize || stored.find('\0') != std::string::npos) {
        plain.clear();
        return false;
    }
    // The buffer is `plain` itself: the deciphered text has no other copy.
    char* buffer = plain.Buffer(c_passwordSize);
    // The size check above means the whole stored text fits in these c_passwordSize - 1 = 256
    // bytes.
    std::strncpy(buffer, stored.c_str(), c_passwordSize - 1);
    if (inPlace(buffer) != 0) {
        plain.clear();
        return false;
    }
    plain.Settle();
    return true;
}

void OraConnectString::Wipe(char* secret, size_t size)
{
    if (secret)
        WipeSecretBytes(secret, size);
}
