/*
 * Checks OraConnectString. Build joins user, password and service into a SecretText and flags an
 * empty password with no wallet. Decipher hands a bounded copy of the stored text to a caller's
 * in-place decipher. Wipe zeroes a buffer.
 */
#include "agentshared/OraConnectString.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(OraConnectString, Build)
{
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        const char* service;
        bool wallet;
        const char* expected;
        // The expected out flag: set only when the password is empty and no wallet is used, in
        // which case the result is "/".
        bool emptyPassword;
    };
    // clang-format off
    const Case cases[] = {
        {"user and password",              "sys",   "secret", "",      false, "sys/secret",        false},
        {"with a service",                 "sys",   "secret", "PROD1", false, "sys/secret@PROD1",  false},
        {"no password, no wallet",         "sys",   "",       "PROD1", false, "/",                 true},
        {"no password, wallet",            "sys",   "",       "PROD1", true,  "sys/@PROD1",        false},
        {"the user is the slash",          "/",     "secret", "PROD1", false, "/",                 false},
        {"the slash user with a wallet",   "/",     "",       "",      true,  "/",                 false},
        {"a password holding an at sign",  "rman",  "p@ss/w", "CAT",   false, "rman/p@ss/w@CAT",   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to the opposite of the expectation, so that Build must write it.
        bool emptyPassword = !c.emptyPassword;
        const SecretText connect = OraConnectString::Build(c.user, c.password, c.service, c.wallet, emptyPassword);
        EXPECT_EQ(std::string(connect.View()), c.expected);
        EXPECT_EQ(emptyPassword, c.emptyPassword);
    }
}

TEST(OraConnectString, Decipher)
{
    // One byte short of the password size, leaving room for the terminator; one more byte is
    // refused before the callback is ever asked.
    const std::string longest(OraConnectString::c_passwordSize - 1, 'p');
    struct Case {
        const char* what;
        std::string stored;
        int answer;  // of the in-place deciphering
        bool asked;  // whether the platform sees the stored form, then whole
        bool ok;
        std::string plain;
    };
    const Case cases[] = {
        {"deciphered", "cipher", 0, true, true, "CIPHER"},
        {"refused", "cipher", -1, true, false, ""},
        {"the longest stored text", longest, 0, true, true, std::string(longest.size(), 'P')},
        {"one byte more is refused whole", longest + "p", 0, false, false, ""},
        {"a NUL inside is refused whole", std::string("ciph\0er", 7), 0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Non-empty at the start, so refusals show that Decipher leaves the output empty.
        SecretText plain("left over");
        bool asked = false;
        std::string seen;
        const bool ok = OraConnectString::Decipher(c.stored, plain, [&](char* buffer) {
            asked = true;
            // Records what the callback was given before changing it, proving the stored text
            // arrived whole.
            seen = buffer;
            for (char* p = buffer; *p; ++p)
                *p = static_cast<char>(*p - 'a' + 'A');
            return c.answer;
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(seen, c.asked ? c.stored : std::string());
        EXPECT_EQ(std::string(plain.View()), c.plain);
    }
}

TEST(OraConnectString, WipeClearsTheBufferAndToleratesNull)
{
    char secret[] = "secret";
    // `sizeof` covers the terminator too, so all seven bytes must end up zero.
    OraConnectString::Wipe(secret, sizeof(secret));
    for (char byte : secret)
        EXPECT_EQ(byte, '\0');
    // A null buffer with a non-zero size must be accepted.
    OraConnectString::Wipe(nullptr, sizeof(secret));
}

}  // namespace
