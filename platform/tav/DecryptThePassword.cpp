#include "tav/DecryptThePassword.h"

#include <algorithm>
#include <cstring>

#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"

namespace {

// Stored form: this prefix and the hex digits of the text combined with a key
// stream drawn from the configured key.
const char* const c_storedPrefix = "KYENC1:";
const char* const c_keyValue = "sPasswordKey";

bool ReadKey(std::string& key) { return RegistryStore::Read(c_platformSection, c_keyValue, key) && !key.empty(); }

unsigned char KeyByte(const std::string& key, size_t i)
{
    return static_cast<unsigned char>(key[i % key.size()]) ^ static_cast<unsigned char>((i * 131 + 17) & 0xff);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

int DecryptThePassword(char* password, wchar_t* widePassword, size_t wideSize)
{
    if (sim::Hit(sim::call::DecryptThePassword) || !password)
        return -1;
    std::string plain;
    const size_t stored = std::strlen(password);
    if (stored != 0) {
        const size_t prefix = std::strlen(c_storedPrefix);
        std::string key;
        if (stored < prefix || std::strncmp(password, c_storedPrefix, prefix) != 0 || (stored - prefix) % 2 != 0 ||
            !ReadKey(key))
            return -1;
        for (size_t i = 0; prefix + 2 * i < stored; ++i) {
            const int high = HexValue(password[prefix + 2 * i]);
            const int low = HexValue(password[prefix + 2 * i + 1]);
            if (high < 0 || low < 0)
                return -1;
            const char c = static_cast<char>((high << 4 | low) ^ KeyByte(key, i));
            if (c == '\0')
                return -1;  // not a text this scheme made
            plain += c;
        }
    }
    // The plain text is shorter than the stored form, so it fits in place.
    std::memcpy(password, plain.c_str(), plain.size() + 1);
    if (widePassword && wideSize > 0) {
        size_t i = 0;
        for (; i < plain.size() && i + 1 < wideSize; ++i)
            widePassword[i] = static_cast<unsigned char>(plain[i]);
        widePassword[i] = L'\0';
    }
    std::fill(plain.begin(), plain.end(), '\0');
    return 0;
}

std::string EncryptThePassword(const std::string& plain)
{
    std::string key;
    if (!ReadKey(key))
        return std::string();
    if (plain.empty())
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string out = c_storedPrefix;
    for (size_t i = 0; i < plain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(plain[i]) ^ KeyByte(key, i);
        out += digits[c >> 4];
        out += digits[c & 0xf];
    }
    return out;
}
