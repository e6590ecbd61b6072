/*
 * Checks that CompareNoCase ignores case while CompareFSCase does not, for both C strings and
 * std::string. It also checks that TrimWhiteSpace removes spaces and tabs at the ends but not
 * newlines, and that GetCurrentThreadId is nonzero and differs between threads.
 */
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "util/FXString.h"

namespace {

TEST(FXStringTest, Comparisons)
{
    EXPECT_EQ(FXString::CompareNoCase("Oracle", "ORACLE"), 0);
    EXPECT_NE(FXString::CompareFSCase("Oracle", "ORACLE"), 0);
    EXPECT_EQ(FXString::CompareNoCase(std::string("Not Named"), std::string("not named")), 0);
    EXPECT_LT(FXString::CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(FXString::CompareFSCase("b", "a"), 0);
    EXPECT_EQ(FXString::CompareFSCase(std::string("same"), std::string("same")), 0);
}

TEST(FXStringTest, TrimWhiteSpaceKeepsInnerBlanks)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {{" \t a b \t ", "a b"}, {"", ""}, {" \t ", ""}, {"\nx\n", "\nx\n"}, {"x", "x"}};
    for (const Case& c : cases) {
        std::string text = c.in;
        FXString::TrimWhiteSpace(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(FXStringTest, ThreadIdsDifferPerThread)
{
    const int32_t mine = GetCurrentThreadId();
    int32_t other = mine;
    // The second thread is joined before the comparison, so other is set by the time it is
    // checked.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, 0);
    EXPECT_NE(mine, other);
}

}  // namespace
