#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/standin/SimLogWriter.h"
#include "sim/Simulation.h"
#include "tests/support/ShownApartPair.h"

namespace {

// Outside text cannot pass for shown text: only ShownText, the formatting
// entry and the code's own constant texts make one.
static_assert(!std::is_constructible<Shown, std::string>::value, "a raw string is no shown text");
static_assert(!std::is_convertible<std::string, Shown>::value, "a raw string is no shown text");
static_assert(!std::is_constructible<Shown, const char*>::value, "a raw C text is no shown text");
static_assert(!std::is_convertible<Shown, std::string>::value, "shown text does not turn back into a raw one");

// Only the owner of a buffer that keeps a shown text (the first error) reads
// it back as shown: anywhere else, a buffer may hold a text from outside.
template <class T, class = void>
struct ReadsBufferAsShown : std::false_type {};
template <class T>
struct ReadsBufferAsShown<T, std::void_t<decltype(T::Kept(static_cast<const char*>(nullptr)))>> : std::true_type {};
static_assert(!ReadsBufferAsShown<Shown>::value, "a buffer is no shown text but to its owner");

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
        {"cut after its bound", "abcdef", c_cut, "abcd\\..."},
        {"exactly at its bound", "abcd", c_cut, "abcd"},
        {"an escape before the cut", "\nbcdef", c_cut, "\\x0Abcd\\..."},
        {"dots of its own", "abc...", ShownText::c_whole, "abc..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownText::Of(c.name, c.maxShown).str(), c.shown);
    }
    EXPECT_EQ(ShownText::Of(static_cast<const char*>(nullptr)).str(), "");
    EXPECT_EQ(ShownText::Of("in\nC").str(), "in\\x0AC");
}

// A cut text never shows as a whole one does, whatever the whole one holds.
TEST(ShownTextTest, ACutTextShowsUnlikeAnyWholeOne)
{
    const struct {
        const char* what;
        std::string whole;
    } cases[] = {
        {"dots", "abc..."},
        {"a backslash and dots", "abc\\..."},
        {"an escape and dots", "abc\\x5C..."},
    };
    const Shown cut = ShownText::Of("abcdef", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(ShownText::Of(c.whole).str(), cut.str());
    }
}

// The plain check reads a block of bytes at a step, the halves of one for a
// shorter text, and byte by byte below that: a byte that needs showing is
// caught wherever it stands, in a text of any length starting anywhere.
TEST(ShownTextTest, ThePlainCheckCatchesEveryByteWhereverItStands)
{
    const size_t c_longest = 40;
    const size_t c_starts = 16;
    const char c_filler = 'a';
    const struct {
        const char* what;
        char byte;
        bool plain;
    } cases[] = {
        {"NUL", '\0', false},
        {"the last control below the blank", '\x1f', false},
        {"the blank", ' ', true},
        {"tilde", '~', true},
        {"DEL", '\x7f', false},
        {"the first byte beyond ASCII", '\x80', false},
        {"the last byte", '\xff', false},
        {"a backslash", '\\', false},
        {"the byte before the backslash", '[', true},
        {"the byte after the backslash", ']', true},
    };
    char buffer[c_starts + c_longest];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> missed;
        for (size_t start = 0; start < c_starts; ++start) {
            for (size_t length = 0; length <= c_longest; ++length) {
                char* const text = buffer + start;
                std::memset(buffer, c_filler, sizeof(buffer));
                if (!ShownText::IsPlain(text, length))
                    missed.push_back("no such byte, length " + std::to_string(length));
                for (size_t at = 0; at < length; ++at) {
                    std::memset(buffer, c_filler, sizeof(buffer));
                    text[at] = c.byte;
                    if (ShownText::IsPlain(text, length) != c.plain)
                        missed.push_back("start " + std::to_string(start) + ", length " + std::to_string(length) +
                                         ", at " + std::to_string(at));
                    // The shown form agrees: a plain text shows as it is.
                    if ((ShownText::Of(std::string(text, length)).str() == std::string(text, length)) != c.plain)
                        missed.push_back("shown form, length " + std::to_string(length) + ", at " + std::to_string(at));
                }
            }
        }
        EXPECT_TRUE(missed.empty()) << missed.size() << " wrong, first: " << (missed.empty() ? "" : missed.front());
    }
}

// What a printf-style function receives from the formatting entry.
struct Captured {
    std::string line;
    void Print(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

void Captured::Print(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    line = std::string(tag) + ":" + buffer;
}

#define CAPTURE(captured, tag, ...) (captured).Print(tag, ORA_SHOWN_FORMAT(__VA_ARGS__))

// Every text value is shown once, whatever its type; shown text and numbers
// pass as they are; the format is the code's own.
TEST(ShownTextTest, TheEntryShowsEachTextValueOnce)
{
    const std::string line = "a\nb";
    const char* escape = "\x1b[2J";
    char buffer[8] = "caf\xc3\xa9";
    const Shown composed = ORA_SHOWN("[%s]", line);
    const struct {
        const char* what;
        std::string got;
        const char* expected;
    } cases[] = {
        {"a std::string",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", line);
             return c.line;
         }(),
         "t:<a\\x0Ab>"},
        {"a C text",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", escape);
             return c.line;
         }(),
         "t:<\\x1B[2J>"},
        {"a char array",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", buffer);
             return c.line;
         }(),
         "t:<caf\\xC3\\xA9>"},
        {"a backslash",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", "a\\b");
             return c.line;
         }(),
         "t:<a\\x5Cb>"},
        {"no text",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", static_cast<const char*>(nullptr));
             return c.line;
         }(),
         "t:<>"},
        {"shown text, not shown again",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", composed);
             return c.line;
         }(),
         "t:<[a\\x0Ab]>"},
        {"a cut text",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", ShownText::Of("abcdef", 3));
             return c.line;
         }(),
         "t:<abc\\...>"},
        {"the code's own text",
         [&] {
             Captured c;
             CAPTURE(c, "t", "<%s>", Shown::Own("a\tb"));
             return c.line;
         }(),
         "t:<a\tb>"},
        {"numbers",
         [&] {
             Captured c;
             CAPTURE(c, "t", "%d %ld %c %.1f", 7, -3L, 'z', 1.5);
             return c.line;
         }(),
         "t:7 -3 z 1.5"},
        {"the format alone",
         [&] {
             Captured c;
             CAPTURE(c, "t", "line\n");
             return c.line;
         }(),
         "t:line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}
#undef CAPTURE

// A failure text follows MakeString's rules and is shown text.
TEST(ShownTextTest, AFailureTextIsMadeByMakeStringsRules)
{
    EXPECT_EQ(ORA_MAKE_STRING("client=%s lookup failed", std::string("a\nb")).str(), "client=a\\x0Ab lookup failed.");
    EXPECT_EQ(ORA_MAKE_STRING("abc").str(), MakeString("abc"));
    const std::string fullName(4094, 'n');
    EXPECT_EQ(ORA_MAKE_STRING("%s", fullName).str(), MakeString("%s", fullName.c_str()));
}

// A shown text cut to fit a fixed room ends in the cut mark, which no whole
// text shows, and never inside an escape: two texts that differ only past
// the cut never show the same, whether cut to a room, kept in a fixed buffer
// or made a failure text (4094 bytes before its full stop).
TEST(ShownTextTest, TextsThatDifferOnlyPastTheCutShowApart)
{
    const size_t c_room = 8;
    const size_t c_madeRoom = 4094;
    const std::string made(c_madeRoom, 'm');
    const shownapart::Pair pairs[] = {
        {"a plain byte past a full room", "abcdefgh", "abcdefgh", "abcdefghi", "abcd\\..."},
        {"a byte past an escape that ends the room", "abcd\n", "abcd\\x0A", "abcd\nx", "abcd\\..."},
        {"a byte past an escape the cut would split", "ab\ncd", "ab\\x0Acd", "ab\ncde", "ab\\..."},
        {"escapes alone", "\n\n", "\\x0A\\x0A", "\n\n\n", "\\x0A\\..."},
        {"a byte past ASCII across the cut", "abcdefg", "abcdefg", "abcdefg\xff", "abcd\\..."},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.what);
        const Shown whole = ShownText::Cut(ShownText::Of(pair.whole), c_room);
        const Shown longer = ShownText::Cut(ShownText::Of(pair.longer), c_room);
        EXPECT_EQ(whole.str(), pair.wholeShown);
        EXPECT_EQ(longer.str(), pair.longerShown);
        EXPECT_NE(whole, longer);

        char buffer[c_room + 1];
        EXPECT_EQ(ShownText::Keep(buffer, ShownText::Of(pair.longer)).str(), pair.longerShown);
        EXPECT_STREQ(buffer, pair.longerShown.c_str());

        // The same bytes at the end of a failure text's room.
        const std::string padding(c_madeRoom - c_room, 'm');
        EXPECT_EQ(ORA_MAKE_STRING("%s", padding + pair.whole).str(), padding + pair.wholeShown + ".");
        EXPECT_EQ(ORA_MAKE_STRING("%s", padding + pair.longer).str(), padding + pair.longerShown + ".");
    }
    // A text that fills the room but for one byte, and one byte past ASCII.
    EXPECT_EQ(ORA_MAKE_STRING("%s", made.substr(1) + "\xff").str(), made.substr(4) + "\\....");
}

// A cut text shows that it was cut whatever its room: one under the mark's
// four bytes keeps as much of the mark as fits, never an empty text that
// reads as no value; shared among values, each cut one keeps its whole mark.
TEST(ShownTextTest, ACutShowsItsMarkInEveryRoom)
{
    const Shown longText = ShownText::Of("abcdefghij");
    const Shown escaped = ShownText::Of("\n\n\n");
    const struct {
        size_t room;
        const char* cut;
        const char* escapedCut;
        const char* sharedLong;
        const char* sharedShort;
    } rooms[] = {
        {0, "", "", "\\...", "ab"},
        {1, "\\", "\\", "\\...", "ab"},
        {2, "\\.", "\\.", "\\...", "ab"},
        {3, "\\..", "\\..", "\\...", "ab"},
        {4, "\\...", "\\...", "\\...", "ab"},
        {5, "a\\...", "\\...", "\\...", "ab"},
        {6, "ab\\...", "\\...", "\\...", "ab"},
        {7, "abc\\...", "\\...", "a\\...", "ab"},
        {8, "abcd\\...", "\\x0A\\...", "ab\\...", "ab"},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        EXPECT_EQ(ShownText::Cut(longText, r.room).str(), r.cut);
        EXPECT_EQ(ShownText::Cut(escaped, r.room).str(), r.escapedCut);
        char buffer[9];
        EXPECT_EQ(ShownText::Keep(buffer, r.room + 1, longText).str(), r.cut);
        EXPECT_STREQ(buffer, r.cut);

        Shown shared[] = {longText, ShownText::Of("ab")};
        ShownText::Share(r.room, shared, 2);
        EXPECT_EQ(shared[0].str(), r.sharedLong);
        EXPECT_EQ(shared[1].str(), r.sharedShort);
        // Alone, a value gets the room to itself, and its mark.
        Shown alone[] = {longText};
        ShownText::Share(r.room, alone, 1);
        EXPECT_EQ(alone[0].str(), r.room < 4 ? "\\..." : r.cut);
    }
}

// An escape at any position around a cut: the cut goes before it when the
// mark would split it, else as far as the room allows; what is kept is the
// start of the whole shown text up to a whole escape.
TEST(ShownTextTest, ACutNeverSplitsAnEscapeWhereverItStands)
{
    const size_t c_unit = 4;
    for (size_t room = c_unit; room <= 16; ++room) {
        for (size_t at = 0; at <= room + 2; ++at) {
            SCOPED_TRACE("room " + std::to_string(room) + ", escape at " + std::to_string(at));
            const Shown whole = ShownText::Of(std::string(at, 'a') + "\x01" + std::string(room, 'b'));
            const std::string cut = ShownText::Cut(whole, room).str();
            ASSERT_LE(cut.size(), room);
            ASSERT_GE(cut.size(), c_unit);
            const std::string kept = cut.substr(0, cut.size() - c_unit);
            EXPECT_EQ(cut.substr(kept.size()), "\\...");
            EXPECT_EQ(whole.str().compare(0, kept.size(), kept), 0);
            // The escape stands at `at` in the shown text: kept whole or
            // not at all, and no more cut than the mark needs.
            const bool splits = kept.size() > at && kept.size() < at + c_unit;
            EXPECT_FALSE(splits);
            const size_t longest = room - c_unit;
            const bool escapeInTheWay = at < longest && longest < at + c_unit;
            EXPECT_EQ(kept.size(), escapeInTheWay ? at : longest);
        }
    }
}

// Texts from outside set among the code's own words in a fixed buffer: the
// longest value is cut, a short one and the words stay whole.
TEST(ShownTextTest, TheCodesOwnWordsAroundCutValuesStayWhole)
{
    char buffer[32];
    const auto compose = [](const Shown& name, const Shown& text) {
        return ORA_SHOWN("[%s] %s: own words", name, text);
    };
    const struct {
        const char* what;
        std::string name;
        std::string text;
        const char* kept;
    } cases[] = {
        {"both fit", "n", "short", "[n] short: own words"},
        {"the long one cut", "n", std::string(40, 't'), "[n] tttttttttttt\\...: own words"},
        {"both cut alike", std::string(40, 'n'), std::string(40, 't'), "[nnnn\\...] tttt\\...: own words"},
        {"an escape not split", "n", "tttttttttt\nttttt", "[n] tttttttttt\\...: own words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownText::KeepComposed(buffer, compose, c.name, c.text).str(), c.kept);
        EXPECT_STREQ(buffer, c.kept);
    }
}

// A log-writer line whose level is off evaluates none of its values: the
// level is asked before them. One that is on evaluates each once.
TEST(ShownTextTest, ALogLineWhoseLevelIsOffEvaluatesNoValue)
{
    auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
    ASSERT_NE(writer, nullptr);
    const int before = writer->GetLogLevel();
    writer->SetLogLevel(2);
    sim::Simulation::Get().Reset();
    int evaluated = 0;
    const auto value = [&evaluated] {
        ++evaluated;
        return std::string("v\n");
    };
    ORA_LOG(3, "void Off()", "off [%s]", value());
    EXPECT_EQ(evaluated, 0);
    EXPECT_FALSE(sim::Simulation::Get().HasLog("off ["));
    ORA_LOG(2, "void On()", "on [%s]", value());
    EXPECT_EQ(evaluated, 1);
    EXPECT_TRUE(sim::Simulation::Get().HasLog("on [v\\x0A]"));
    writer->SetLogLevel(before);
}

}  // namespace
