/*
 * Turns a password into a stored text and back. The stored text is the prefix followed by two
 * lowercase hex digits per byte, and each byte is XORed with a key byte derived from a key read
 * from the registry. Decipher and Encipher both need a non-empty key; LongestPlain only does the
 * length arithmetic.
 */
#include "tav/standin/PasswordCodec.h"

#include <algorithm>
#include <cstring>

#include "host/HexEscape.h"
#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"

namespace {

const char* const c_storedPrefix = "KYENC1:";
const char* const c_keyValue = "sPasswordKey";

// True only when the registry read succeeds and yields a non-empty key, which KeyByte needs for
// its modulo.
bool ReadKey(std::string& key) { return RegistryStore::Read(c_platformSection, c_keyValue, key) && !key.empty(); }

unsigned char KeyByte(const std::string& key, size_t i)
{
    // Byte i is key byte (i modulo key length) XORed with the low byte of i*131+17, so for i=0 it
    // is key[0]^17.
    return static_cast<unsigned char>(key[i % key.size()]) ^ static_cast<unsigned char>((i * 131 + 17) & 0xff);
}

}  // namespace

bool PasswordCodec::Decipher(const std::string& stored, std::string& plain)
{
    std::string out;
    if (!stored.empty()) {
        const size_t prefix = std::strlen(c_storedPrefix);
        std::string key;
        if (stored.size() < prefix || stored.compare(0, prefix, c_storedPrefix) != 0 ||
            (stored.size() - prefix) % 2 != 0 || !ReadKey(key))
            return false;
        for (size_t i = 0; prefix + 2 * i < stored.size(); ++i) {
            const int high = hexescape::DigitValue(stored[prefix + 2 * i]);
            const int low = hexescape::DigitValue(stored[prefix + 2 * i + 1]);
            // A digit that is not hex, or a byte that deciphers to NUL, marks the whole text as
            // invalid.
            const char c = high < 0 || low < 0 ? '\0' : static_cast<char>((high << 4 | low) ^ KeyByte(key, i));
            if (c == '\0') {
                std::fill(out.begin(), out.end(), '\0');
                return false;  // not a text this scheme made
            }
            out += c;
        }
    }
    plain.swap(out);
    std::fill(out.begin(), out.end(), '\0');
    return true;
}

std::string PasswordCodec::Encipher(const std::string& plain)
{
    std::string key;
    if (!ReadKey(key) || plain.empty())
        return std::string();
    std::string out = c_storedPrefix;
    for (size_t i = 0; i < plain.size(); ++i)
        hexescape::AppendHex(out, static_cast<unsigned char>(plain[i]) ^ KeyByte(key, i), hexescape::c_lower);
    return out;
}

size_t PasswordCodec::LongestPlain(size_t storedBytes)
{
    // The prefix, then two hex digits a byte.
    const size_t prefix = std::strlen(c_storedPrefix);
    // For example, 17 stored bytes leave (17-7)/2 = 5 plain bytes.
    return storedBytes < prefix ? 0 : (storedBytes - prefix) / 2;
}
