/*
 * Checks StringTrimLeft, StringTrimRight and StringTrim on a table of inputs. Space, tab, newline,
 * return, vertical tab and form feed are trimmed; byte 0xA0 is not.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/StringTrim.h"

namespace {

TEST(StringTrimTest, TrimsTheSixWhiteSpaceCharacters)
{
    struct Case {
        std::string in, left, right, both;
    };
    const Case cases[] = {
        {"  a b", "a b", "  a b", "a b"},
        {"a b \t", "a b \t", "a b", "a b"},
        {"", "", "", ""},
        {" \n ", "", "", ""},
        {"\r\v\fx\f\v\r", "x\f\v\r", "\r\v\fx", "x"},
        {"x", "x", "x", "x"},
        {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"},
    };
    for (const Case& c : cases) {
        // The output starts as "preset", so each expectation also shows that every call replaces
        // out instead of appending to it.
        std::string out = "preset";
        StringTrimLeft(c.in, out);
        EXPECT_EQ(out, c.left) << "[" << c.in << "]";
        StringTrimRight(c.in, out);
        EXPECT_EQ(out, c.right) << "[" << c.in << "]";
        StringTrim(c.in, out);
        EXPECT_EQ(out, c.both) << "[" << c.in << "]";
    }
}

}  // namespace
