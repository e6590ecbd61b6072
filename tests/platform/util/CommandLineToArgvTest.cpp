/*
 * Checks CommandLineToArgv, which turns a line into a null-terminated argv array that the caller
 * frees. With blanks as separators, runs of blanks collapse and blanks at the ends are dropped;
 * with a comma separator, empty fields are kept. Double quotes group text and take backslash
 * escapes only inside them. Null inputs return null with count set to zero.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/CommandLineToArgv.h"

namespace {

std::vector<std::string> Split(const char* line, const char* separators)
{
    // count starts at -1 so an unset count would show; Split then expects argv[count] to be the
    // terminating null and frees only the array pointer with std::free.
    int count = -1;
    char** argv = CommandLineToArgv(line, &count, separators);
    std::vector<std::string> words;
    if (!argv)
        return {"<null>"};
    for (int i = 0; i < count; ++i)
        words.push_back(argv[i]);
    EXPECT_EQ(argv[count], nullptr);
    std::free(argv);
    return words;
}

TEST(CommandLineToArgvTest, SplitsAndQuotes)
{
    typedef std::vector<std::string> W;
    struct Case {
        const char* line;
        const char* separators;
        W expected;
    } cases[] = {
        {"-a 2:3  -vm vm1", " ", W{"-a", "2:3", "-vm", "vm1"}},  // runs of blanks collapse
        {"  lead trail  ", " ", W{"lead", "trail"}},
        {"", " ", W{}},
        {"   ", " ", W{}},
        {"-cmid \"ORCL data\" -x", " ", W{"-cmid", "ORCL data", "-x"}},  // quotes group a word
        {"a\"b c\"d", " ", W{"ab cd"}},
        {"\"\" x", " ", W{"", "x"}},                                   // empty quoted word
        {"\"say \\\"hi\\\" \\\\ \\n\"", " ", W{"say \"hi\" \\ \\n"}},  // escapes inside quotes
        {"c:\\dir\\f", " ", W{"c:\\dir\\f"}},                          // backslash outside quotes
        {"\"unclosed rest", " ", W{"unclosed rest"}},
        {"B,a,b,c,d,e", ",", W{"B", "a", "b", "c", "d", "e"}},
        {"B,,b,", ",", W{"B", "", "b", ""}},  // exact delimiters keep empties
        {",", ",", W{"", ""}},
        {"x \"1,2\",y", ",", W{"x 1,2", "y"}},
        {"a;b|c", " ", W{"a;b|c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line, c.separators), c.expected) << "[" << c.line << "]";
}

TEST(CommandLineToArgvTest, NullInputsAnswerNull)
{
    int count = 5;
    EXPECT_EQ(CommandLineToArgv(nullptr, &count, " "), nullptr);
    EXPECT_EQ(count, 0);
    count = 5;
    EXPECT_EQ(CommandLineToArgv("a", &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CommandLineToArgv("a", nullptr, " "), nullptr);
}

}  // namespace
