/*
 * Builds the Oracle login string and handles stored passwords: they are copied into a fixed
 * buffer, deciphered there in place, and the buffer is overwritten on every path.
 */
#include "agent/OraConnectString.h"

#include <cstring>

#include "tav/DecryptThePassword.h"

namespace {
const char* const c_slash = "/";
}  // namespace

std::string OraConnectString::Build(const std::string& user, const std::string& password, const std::string& service,
                                    bool wallet, bool& emptyPassword)
{
    // For user "u": an empty password without a wallet gives "/" and sets the flag. With a wallet,
    // the same empty password gives "u/", or "u/@svc" with a service.
    emptyPassword = password.empty() && !wallet;
    if (emptyPassword || user == c_slash)
        return c_slash;
    std::string connect = user + c_slash + password;
    if (!service.empty())
        connect += "@" + service;
    return connect;
}

bool OraConnectString::Decipher(const std::string& stored, std::string& plain)
{
    return Decipher(stored, plain, [](char* buffer) { return DecryptThePassword(buffer); });
}

bool OraConnectString::Decipher(const std::string& stored, std::string& plain, const std::function<int(char*)>& inPlace)
{
    char buffer[c_passwordSize] = {};
    // The zeroed last byte is never overwritten, so the buffer stays terminated and a longer
    // stored text is cut to 256 bytes.
    std::strncpy(buffer, stored.c_str(), c_passwordSize - 1);
    const bool ok = inPlace(buffer) == 0;
    if (ok)
        plain = buffer;
    Wipe(buffer, sizeof buffer);
    return ok;
}

void OraConnectString::Wipe(std::string& secret)
{
    // An empty string writes nothing.
    Wipe(&secret[0], secret.size());
    secret.clear();
}

void OraConnectString::Wipe(char* secret, size_t size)
{
    if (!secret)
        return;
    // Through a volatile pointer, so the stores are not dropped as dead.
    volatile char* p = secret;
    for (size_t i = 0; i < size; ++i)
        p[i] = '\0';
}
