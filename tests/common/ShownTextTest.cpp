#include <string>

#include <gtest/gtest.h>

#include "common/ShownText.h"

namespace {

// A text of the server or a task shown in a log line or a failure text
// starts no line of its own, moves no cursor and cannot pass for an escape.
TEST(ShownTextTest, ShowsEveryByteThatCouldBreakALineAsAnEscape)
{
    const size_t c_cut = 4;
    const struct {
        const char* what;
        std::string name;
        size_t maxShown;
        const char* shown;
    } cases[] = {
        {"a plain name", "ORCL_1.db-x", ShownText::c_whole, "ORCL_1.db-x"},
        {"a line break and a return", "orcl\r\n2024 INFO forged", ShownText::c_whole, "orcl\\x0D\\x0A2024 INFO forged"},
        {"a NUL", std::string("orcl\0x", 6), ShownText::c_whole, "orcl\\x00x"},
        {"a terminal escape and a tab", "\x1b[2J\t", ShownText::c_whole, "\\x1B[2J\\x09"},
        {"DEL", "a\x7f", ShownText::c_whole, "a\\x7F"},
        {"bytes beyond ASCII", "caf\xc3\xa9", ShownText::c_whole, "caf\\xC3\\xA9"},
        {"a backslash, which could fake an escape", "a\\x0Ab", ShownText::c_whole, "a\\x5Cx0Ab"},
        {"cut after its bound", "abcdef", c_cut, "abcd..."},
        {"exactly at its bound", "abcd", c_cut, "abcd"},
        {"an escape before the cut", "\nbcdef", c_cut, "\\x0Abcd..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownText::Of(c.name, c.maxShown), c.shown);
    }
    EXPECT_EQ(ShownText::Of(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(ShownText::Of("in\nC"), "in\\x0AC");
}

}  // namespace
