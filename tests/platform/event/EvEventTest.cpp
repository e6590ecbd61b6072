/*
 * Tests EvEvent's event reports and debug lines against the calls and logs the simulation records.
 * Arguments streamed into an event ride on its next event call only. An ArgumentInfo copies each
 * value it is given. The global log writer reports the level it was set to. The debug level
 * filters DebugLvl lines, while Debug and Error lines always stand.
 */
#include <gmock/gmock.h>

#include "event/CLogWriterInterface.h"
#include "event/EvEvent.h"
#include "event/standin/DebugLevel.h"
#include "event/standin/SimLogWriter.h"
#include "tests/support/SimFixture.h"

using ::testing::ElementsAre;

class EvEventTest : public SimFixture {};

TEST_F(EvEventTest, EventCarriesPendingArgumentsOnceThenClears)
{
    EvEvent event;
    ArgumentInfo list;
    list << 4 << "data";
    event << "first" << &list;
    // The recorded args are the code and the two numbers, then the pending arguments with the list
    // flattened in; the InfoEvent that follows gets none of them.
    event.MajorEvent(0x48000097, 12, 0);
    event.InfoEvent(0x12000001, 12, 1);
    const auto calls = Sim().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, call::EvEvent::MajorEvent);
    EXPECT_THAT(calls[0].args, ElementsAre("0x48000097", "12", "0", "first", "4", "data"));
    EXPECT_THAT(calls[1].args, ElementsAre("0x12000001", "12", "1"));
}

TEST_F(EvEventTest, ArgumentListCopiesWhatItIsGiven)
{
    ArgumentInfo list;
    {
        char local[8] = "abc";
        list << local;
        // Changing and then dropping the local buffer leaves the list's "abc" intact, so the list
        // holds its own copy.
        local[0] = 'x';
    }
    list << -3;
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Values()[0].kind, EV_ARG_STRING);
    EXPECT_EQ(list.Values()[0].text, "abc");
    EXPECT_EQ(list.Values()[1].kind, EV_ARG_INT32);
    EXPECT_EQ(list.Values()[1].number, -3);
}

TEST_F(EvEventTest, DebugLinesAreCapturedWithTagAndLevel)
{
    EvEvent event;
    // The format is applied before the line is stored, so the log text holds the formatted values.
    event.DebugLvl("X::Op", 3, "[%lld] value=%s", 7LL, "v");
    event.Error("X::Op", "failed %d", 2);
    const auto logs = Sim().Logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].tag, "X::Op");
    EXPECT_EQ(logs[0].level, 3);
    EXPECT_EQ(logs[0].text, "[7] value=v");
    EXPECT_EQ(logs[1].kind, "Error");
}

TEST_F(EvEventTest, LogWriterReportsItsLevel)
{
    ASSERT_TRUE(g_ptrLogWriter);
    auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
    ASSERT_NE(writer, nullptr);
    writer->SetLogLevel(3);
    EXPECT_EQ(g_ptrLogWriter->GetLogLevel(), 3);
    // Level 2 is within the writer's level of 3, so the line reaches the log.
    g_ptrLogWriter->Write(2, "void F()", 10, "n=%d", 5);
    // The level goes back to 0 once the line has been written.
    writer->SetLogLevel(0);
    EXPECT_TRUE(Sim().HasLog("n=5"));
}

// Lines above the debug level are dropped; Debug and Error lines always
// stand; a reset of the simulation brings back every level.
TEST_F(EvEventTest, DebugLevelDecidesWhichDetailLinesAreKept)
{
    EvEvent event;
    evstandin::SetDebugLevel(3);
    struct Case {
        int level;
        bool kept;
    } cases[] = {{0, true}, {3, true}, {4, false}, {9, false}};
    // With the level at 3, the lines at 0 and 3 are kept and those at 4 and 9 are dropped.
    for (const auto& c : cases)
        event.DebugLvl("X::Op", c.level, "detail %d", c.level);
    event.Debug("X::Op", "plain");
    event.Error("X::Op", "error");
    for (const auto& c : cases)
        EXPECT_EQ(Sim().HasLog("detail " + std::to_string(c.level)), c.kept) << c.level;
    EXPECT_TRUE(Sim().HasLog("plain"));
    EXPECT_TRUE(Sim().HasLog("error"));

    Sim().Reset();
    event.DebugLvl("X::Op", 9, "after reset");
    EXPECT_TRUE(Sim().HasLog("after reset"));
}

// A line longer than the stack buffer comes out whole.
TEST_F(EvEventTest, LongLinesAreKeptWhole)
{
    // 5000 characters plus the brackets exceed the stack buffer, so the line must still come out
    // in full rather than cut short.
    const std::string text(5000, 'q');
    EvEvent().Debug("X::Op", "<%s>", text.c_str());
    const auto logs = Sim().Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].text, "<" + text + ">");
}
