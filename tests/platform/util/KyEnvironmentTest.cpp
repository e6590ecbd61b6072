/*
 * Checks the environment and process helpers: reading a variable into a fixed buffer, setting and
 * unsetting it, rejecting bad names, and looking up the thread id and the user. The first test
 * unsets its variable before reading, so whatever the environment held beforehand cannot affect
 * the result.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "util/KyEnvironment.h"

namespace {

const char* const c_var = "KY_ENV_TEST_VARIABLE";

TEST(KyEnvironmentTest, ReadsWithinTheBuffer)
{
    char buffer[8] = "preset";
    UnsetEnv(c_var);
    EXPECT_EQ(GETENVIRONMENTVARIABLE(c_var, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "preset");  // not set: untouched

    ASSERT_NE(SETENVIRONMENTVARIABLE(c_var, "1234567"), 0);
    EXPECT_EQ(GETENVIRONMENTVARIABLE(c_var, buffer, sizeof(buffer)), 7u);
    EXPECT_STREQ(buffer, "1234567");

    ASSERT_NE(SETENVIRONMENTVARIABLE(c_var, "12345678"), 0);
    // Eight characters plus the terminator need 9 bytes, one more than the buffer. The call
    // returns that needed size and leaves an empty string.
    EXPECT_EQ(GETENVIRONMENTVARIABLE(c_var, buffer, sizeof(buffer)), 9u);  // needed size
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(UnsetEnv(c_var), 0);
    EXPECT_EQ(std::getenv(c_var), nullptr);
    // Unsetting a variable that is already absent still returns 0.
    EXPECT_EQ(UnsetEnv(c_var), 0);
}

TEST(KyEnvironmentTest, InvalidNamesFailWithAnError)
{
    EXPECT_EQ(SETENVIRONMENTVARIABLE("A=B", "x"), 0);
    EXPECT_EQ(GETLASTERROR(), EINVAL);
    EXPECT_EQ(SETENVIRONMENTVARIABLE("", "x"), 0);
    EXPECT_EQ(UnsetEnv("A=B"), -1);
}

TEST(KyEnvironmentTest, ThreadAndUser)
{
    EXPECT_EQ(GETCURRENTTHREADID(), static_cast<int>(getpid()));
    std::string user;
    const passwd* entry = getpwuid(geteuid());
    // The user name is compared only when the password database knows the effective uid.
    if (entry) {
        EXPECT_NE(GetCurrentOSUser(user), 0);
        EXPECT_EQ(user, entry->pw_name);
    }
}

}  // namespace
