/*
 * Checks that MakeString formats like printf, appends a full stop even after one that is already
 * there, and keeps at most 4094 characters before that stop.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/MakeString.h"

namespace {

TEST(MakeStringTest, AppendsAFullStop)
{
    struct Case {
        std::string made;
        std::string expected;
    };
    const Case cases[] = {
        {MakeString("abc"), "abc."},
        {MakeString("%s", ""), "."},
        {MakeString("done."), "done.."},
        {MakeString("job %lld stream %d of %s", 1234LL, 2, "data"), "job 1234 stream 2 of data."},
        {MakeString("%s", "100%"), "100%."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

TEST(MakeStringTest, TextIsCutAt4094Characters)
{
    const std::string exact(4094, 'x');
    EXPECT_EQ(MakeString("%s", exact.c_str()), exact + ".");

    const std::string huge(1 << 20, 'y');
    const std::string made = MakeString("%s and more", huge.c_str());
    // The million characters and the tail are cut to 4094, and the full stop makes 4095.
    EXPECT_EQ(made.size(), 4095u);
    EXPECT_EQ(made.back(), '.');
    EXPECT_EQ(made.substr(0, 4094), std::string(4094, 'y'));
}

}  // namespace
