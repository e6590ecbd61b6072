#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/SourceLine.h"

namespace {

// This file's own lines stand for any file of the tree.
const char* const c_sourceLineSelf = "tests/harness/SourceLineTest.cpp";

}  // namespace

TEST(SourceLineTest, AnswersTheOneLineThatHoldsTheText)
{
    const int line = __LINE__;
    // Joined here, so that only the line above holds it whole.
    EXPECT_EQ(SourceLine(c_sourceLineSelf, std::string("const int line") + " = __LINE__;"), line);
}

// A text on no line, or on several, names no line: the test that asked fails.
TEST(SourceLineTest, ATextOnNoLineOrOnSeveralFails)
{
    // Joined here, so that no line of the file holds it whole.
    const std::string absent = std::string("held by no") + " line";
    const struct {
        const char* file;
        std::string text;
        const char* failure;
    } cases[] = {
        {c_sourceLineSelf, absent, "on 0 lines, not on one"},
        {c_sourceLineSelf, "SourceLine(", "lines, not on one"},
        {"tests/harness/NoSuchFile.cpp", "x", "cannot read tests/harness/NoSuchFile.cpp"},
    };
    for (const auto& c : cases) {
        int line = -1;
        EXPECT_NONFATAL_FAILURE(line = SourceLine(c.file, c.text), c.failure);
        EXPECT_EQ(line, 0) << c.text;
    }
}
