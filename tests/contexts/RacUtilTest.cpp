#include <string>

#include "contexts/KyOracleRacInstance.h"
#include "contexts/KyOracleUtil.h"
#include "contexts/RacTestSupport.h"
#include "contexts/RacUtil.h"

namespace {

class RacUtilTest : public RacFixture {};

// An option line is read as a splitter that honours double quotes reads it:
// " -j " or " -vm " between quotes is part of another option's value, and an
// option's own value may hold a quoted part with blanks.
TEST_F(RacUtilTest, OptionsBetweenQuotesBelongToAValue)
{
    const struct {
        const char* line;
        const char* withoutJobId;
        const char* vmReplaced;  // with "vm2"
    } cases[] = {
        // clang-format off
        // Inside quotes only: no option at all.
        {"-cn \"a -j 5\" -ms 2",                "-cn \"a -j 5\" -ms 2",          "-cn \"a -j 5\" -ms 2"},
        {"-cn \"a -vm b\" -ms 2",               "-cn \"a -vm b\" -ms 2",         "-cn \"a -vm b\" -ms 2"},
        // Inside, then outside: the one outside.
        {"-cn \"a -j 5\" -j 77 -ms 2",          "-cn \"a -j 5\" -ms 2",          "-cn \"a -j 5\" -j 77 -ms 2"},
        {"-cn \"x -vm y\" -vm vm1 -j 7",        "-cn \"x -vm y\" -vm vm1",       "-cn \"x -vm y\" -vm vm2 -j 7"},
        // A quote in the middle of a word opens a quoted part all the same.
        {"-cn a\"b -j 5\"c -j 77",              "-cn a\"b -j 5\"c",              "-cn a\"b -j 5\"c -j 77"},
        // Outside, then inside: the first.
        {"-a -j 77 -cn \"a -j 5\"",             "-a -cn \"a -j 5\"",             "-a -j 77 -cn \"a -j 5\""},
        // A quote never closed quotes the rest of the line.
        {"-cn \"a -j 5 -vm vm1",                "-cn \"a -j 5 -vm vm1",          "-cn \"a -j 5 -vm vm1"},
        // Two quoted parts: what stands between them is outside.
        {"-x \"a\" -j 77 -y \"b -j 6\"",        "-x \"a\" -y \"b -j 6\"",        "-x \"a\" -j 77 -y \"b -j 6\""},
        // A quoted value is one word, blanks and all.
        {"-a -j \"7 7\" -ms 2",                 "-a -ms 2",                      "-a -j \"7 7\" -ms 2"},
        {"-a -vm \"old vm\" -ms 2",             "-a -vm \"old vm\" -ms 2",       "-a -vm vm2 -ms 2"},
        {"-a -vm x\"old vm\"y -j 7",            "-a -vm x\"old vm\"y",           "-a -vm vm2 -j 7"},
        // No quotes: as before.
        {"-a 2:3 -j 77 -vm vm1",                "-a 2:3 -vm vm1",                "-a 2:3 -j 77 -vm vm2"},
        // clang-format on
    };
    KyOracleUtil util(&event);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        KyOracleRacInstance node(OracleRacInstanceInfo{});
        node.SetClientCommandLineArgs(c.line);
        EXPECT_EQ(node.GetClientCommandLineArgs(true), c.withoutJobId);
        EXPECT_EQ(util.ReplaceVMName(c.line, "vm2"), c.vmReplaced);
    }
}

}  // namespace
