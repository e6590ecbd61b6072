/*
 * Checks two RmanNaming helpers against tables. TagSafe drops quotes, semicolons and control bytes
 * but keeps bytes above ASCII. ReplaceJobIdMarkers turns each <KYJOBID> into the job id in one
 * pass. DefaultPieceFormat puts the id, or for a preview the marker, before "%d_%U", so a
 * preview's format becomes the job's once the id is known.
 */
#include "agentshared/RmanNaming.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RmanNaming, TagSafeDropsWhatWouldEndAnRmanLiteral)
{
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // The control-character row is built as a std::string so that its embedded NUL byte is kept; a
    // plain literal would end at it.
    const Case cases[] = {
        {"plain", "ORCL_1-a.b", "ORCL_1-a.b"},
        {"quotes and semicolons", "a'b\"c;d", "abcd"},
        {"control characters", std::string("a\tb\nc\x01") + '\0' + "d\x7f", "abcd"},
        {"bytes above ASCII stay", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"nothing left", "';\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RmanNaming::TagSafe(c.text), c.expected);
    }
}

TEST(RmanNaming, JobIdMarkersAndDefaultPieceFormat)
{
    struct Case {
        const char* what;
        std::string format;
        long long jobId;
        std::string expected;
    };
    // The largest long long checks that all 19 digits appear uncut.
    const Case cases[] = {
        {"each marker", "<KYJOBID><KYJOBID>", 5, "55"},
        // A job id cannot form a new marker with the text after it.
        {"no marker formed anew", "<<KYJOBID>KYJOBID>", 5, "<5KYJOBID>"},
        {"no marker", "%d_%U", 5, "%d_%U"},
        {"a large id", "j<KYJOBID>", 9223372036854775807LL, "j9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RmanNaming::ReplaceJobIdMarkers(c.format, c.jobId), c.expected);
    }
    EXPECT_EQ(RmanNaming::DefaultPieceFormat(false, 42), "42_%d_%U");
    EXPECT_EQ(RmanNaming::DefaultPieceFormat(true, 42), "<KYJOBID>_%d_%U");
    // A preview's marker becomes the job's id once it is known.
    EXPECT_EQ(RmanNaming::ReplaceJobIdMarkers(RmanNaming::DefaultPieceFormat(true, 0), 42),
              RmanNaming::DefaultPieceFormat(false, 42));
}

}  // namespace
