/*
 * Checks the message container as the tests show it: a new one has id 0 and no arguments, each
 * streamed value keeps its kind and its order, setting an id clears the arguments only when asked,
 * and copies and assignment leave the source untouched.
 */
#include <gtest/gtest.h>

#include "common/EvMessageContainer.h"

namespace {

TEST(EvMessageContainerTest, NewContainerHasNoMessage)
{
    EvMessageContainer message;
    EXPECT_EQ(message.GetMessageID(), 0);
    EXPECT_EQ(message.GetArguments()->Count(), 0u);
}

TEST(EvMessageContainerTest, AppendsKeepKindsAndOrder)
{
    EvMessageContainer message;
    // Integers are stored as EV_ARG_INT32 and text as EV_ARG_STRING, so the three appends read
    // back as int, string, int at indexes 0 to 2.
    message << 4 << "data" << 2;
    const auto& values = message.GetArguments()->Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].kind, EV_ARG_INT32);
    EXPECT_EQ(values[0].number, 4);
    EXPECT_EQ(values[1].kind, EV_ARG_STRING);
    EXPECT_EQ(values[1].text, "data");
    EXPECT_EQ(values[2].kind, EV_ARG_INT32);
    EXPECT_EQ(values[2].number, 2);
}

TEST(EvMessageContainerTest, SetMessageIdClearsArgumentsOnlyWhenAsked)
{
    EvMessageContainer message;
    message << 1 << "a" << 3;
    // With false the three arguments stay; the call with true below sets the id and also empties
    // the list.
    message.SetMessageID(0x12000019, false);
    EXPECT_EQ(message.GetArguments()->Count(), 3u);
    message.SetMessageID(0x12000019, true);
    EXPECT_EQ(message.GetMessageID(), 0x12000019);
    EXPECT_EQ(message.GetArguments()->Count(), 0u);
}

TEST(EvMessageContainerTest, CopyIsIndependentAndAssignmentReplaces)
{
    char buffer[8] = "local";
    EvMessageContainer source;
    source.SetMessageID(0x12000065, true);
    source << buffer << 7;
    buffer[0] = 'X';  // the container holds its own copy of the text

    EvMessageContainer copy(source);
    EXPECT_EQ(copy.GetMessageID(), 0x12000065);
    ASSERT_EQ(copy.GetArguments()->Count(), 2u);
    // The text still reads "local", not "Xocal", because the buffer was changed only after the
    // append.
    EXPECT_EQ(copy.GetArguments()->Values()[0].text, "local");
    // Clearing the copy resets its id to 0, while the source keeps its id and both arguments.
    copy.Clear();
    EXPECT_EQ(copy.GetMessageID(), 0);
    EXPECT_EQ(source.GetMessageID(), 0x12000065);
    EXPECT_EQ(source.GetArguments()->Count(), 2u);

    EvMessageContainer target;
    target.SetMessageID(0x1, true);
    target << 1 << 2 << 3 << 4;
    // Assignment replaces the target's id and four arguments instead of adding to them.
    target = source;
    EXPECT_EQ(target.GetMessageID(), 0x12000065);
    EXPECT_EQ(target.GetArguments()->Count(), 2u);
}

}  // namespace
