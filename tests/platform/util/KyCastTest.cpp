#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "util/kycast.h"

namespace {

// Whether kycast::lld takes a value of type T.
template <typename T, typename = void>
struct TakesLld : std::false_type {};
template <typename T>
struct TakesLld<T, decltype(void(kycast::lld(std::declval<T>())))> : std::true_type {};

TEST(KyCastTest, LongPassesUnchangedAsLongLong)
{
    static_assert(std::is_same<decltype(kycast::lld(0L)), long long>::value, "a \"%lld\" argument");
    const long values[] = {0, 1, -1, 4242, INT32_MIN - 1L, INT32_MAX + 1L, LONG_MIN, LONG_MAX};
    for (long value : values) {
        EXPECT_EQ(kycast::lld(value), value);
        char text[32];
        std::snprintf(text, sizeof(text), "%lld", kycast::lld(value));
        EXPECT_EQ(std::string(text), std::to_string(value));
    }
}

TEST(KyCastTest, OnlyLongIsTaken)
{
    EXPECT_TRUE(TakesLld<long>::value);
    EXPECT_TRUE(TakesLld<int64_t>::value);  // the job and instance ids
    // Each of these would pass a "%lld" widened, with another sign or cut.
    EXPECT_FALSE(TakesLld<int>::value);
    EXPECT_FALSE(TakesLld<unsigned long>::value);
    EXPECT_FALSE(TakesLld<unsigned long long>::value);
    EXPECT_FALSE(TakesLld<double>::value);
}

}  // namespace
