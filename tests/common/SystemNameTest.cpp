/*
 * Checks SystemName::Shown, which writes control bytes, DEL, bytes beyond ASCII and the backslash
 * as \xHH escapes and cuts a long name with "...". It also checks the HoldsControl and IsWhole
 * tests on raw text.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/SystemName.h"

namespace {

// A name of the server or a task shown in a log line or a failure text
// starts no line of its own, moves no cursor and cannot pass for an escape.
TEST(SystemNameTest, ShowsEveryByteThatCouldBreakALineAsAnEscape)
{
    // The bound counts bytes of the name, not of the shown text. With a bound of 4, "\nbcdef"
    // keeps the four bytes "\nbcd" and shows "\x0Abcd...".
    const size_t c_cut = 4;
    const struct {
        const char* what;
        std::string name;
        size_t maxShown;
        const char* shown;
    } cases[] = {
        {"a plain name", "ORCL_1.db-x", SystemName::c_wholeName, "ORCL_1.db-x"},
        {"a line break and a return", "orcl\r\n2024 INFO forged", SystemName::c_wholeName,
         "orcl\\x0D\\x0A2024 INFO forged"},
        {"a NUL", std::string("orcl\0x", 6), SystemName::c_wholeName, "orcl\\x00x"},
        {"a terminal escape and a tab", "\x1b[2J\t", SystemName::c_wholeName, "\\x1B[2J\\x09"},
        {"DEL", "a\x7f", SystemName::c_wholeName, "a\\x7F"},
        {"bytes beyond ASCII", "caf\xc3\xa9", SystemName::c_wholeName, "caf\\xC3\\xA9"},
        {"a backslash, which could fake an escape", "a\\x0Ab", SystemName::c_wholeName, "a\\x5Cx0Ab"},
        {"cut after its bound", "abcdef", c_cut, "abcd..."},
        {"exactly at its bound", "abcd", c_cut, "abcd"},
        {"an escape before the cut", "\nbcdef", c_cut, "\\x0Abcd..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SystemName::Shown(c.name, c.maxShown), c.shown);
    }
    // A null C text shows as empty.
    EXPECT_EQ(SystemName::Shown(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(SystemName::Shown("in\nC"), "in\\x0AC");
}

// Only text with an embedded zero fails IsWhole. Tab, newline, 0x1F and 0x7F count as control,
// while the backslash, bytes beyond ASCII and the empty text do not.
TEST(SystemNameTest, ControlCharactersAndWholeNames)
{
    const struct {
        std::string text;
        bool control;
        bool whole;
    } cases[] = {
        {"/u01/app/oracle", false, true},
        {"caf\xc3\xa9 \\ ~", false, true},
        {"/stage\n", true, true},
        {"a\tb", true, true},
        {"\x1f", true, true},
        {"\x7f", true, true},
        {std::string("a\0b", 3), true, false},
        {"", false, true},
    };
    for (const auto& c : cases) {
        // The trace label goes through Shown, so a failing case with a newline still prints on one
        // line.
        SCOPED_TRACE(SystemName::Shown(c.text));
        EXPECT_EQ(SystemName::HoldsControl(c.text), c.control);
        EXPECT_EQ(SystemName::IsWhole(c.text), c.whole);
    }
}

}  // namespace
