/*
 * Checks which texts SystemName::HoldsControl flags and which SystemName::IsWhole accepts, tracing
 * each case through its ShownText form.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/ShownText.h"
#include "host/SystemName.h"

namespace {

TEST(SystemNameTest, ControlCharactersAndWholeNames)
{
    // Only the text with a NUL inside is not whole; newline, tab, 0x1f and DEL are control
    // characters in a whole text, and the empty text is neither.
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
        SCOPED_TRACE(ShownText::Of(c.text).str());
        EXPECT_EQ(SystemName::HoldsControl(c.text), c.control);
        EXPECT_EQ(SystemName::IsWhole(c.text), c.whole);
    }
}

}  // namespace
