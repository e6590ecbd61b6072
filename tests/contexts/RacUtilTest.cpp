#include <string>

#include "contexts/KyOracleRacInstance.h"
#include "contexts/KyOracleUtil.h"
#include "contexts/RacOptionLine.h"
#include "tests/contexts/RacTestSupport.h"

namespace {

class RacUtilTest : public RacFixture {
protected:
    // The node's line without the job id, and the line with its virtual
    // machine replaced by "vm2".
    void ExpectEdits(const std::string& line, const std::string& withoutJobId, const std::string& vmReplaced)
    {
        KyOracleRacInstance node(OracleRacInstanceInfo{});
        node.SetClientCommandLineArgs(line);
        EXPECT_EQ(node.GetClientCommandLineArgs(true), withoutJobId);
        EXPECT_EQ(KyOracleUtil(&event).ReplaceVMName(line, "vm2"), vmReplaced);
    }
};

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
        {"-data -j 77 -cn \"a -j 5\"",          "-data -cn \"a -j 5\"",          "-data -j 77 -cn \"a -j 5\""},
        // A quote never closed quotes the rest of the line.
        {"-cn \"a -j 5 -vm vm1",                "-cn \"a -j 5 -vm vm1",          "-cn \"a -j 5 -vm vm1"},
        // Two quoted parts: what stands between them is outside.
        {"-x \"a\" -j 77 -y \"b -j 6\"",        "-x \"a\" -y \"b -j 6\"",        "-x \"a\" -j 77 -y \"b -j 6\""},
        // A quoted value is one word, blanks and all.
        {"-a 2:3 -j \"7 7\" -ms 2",             "-a 2:3 -ms 2",                  "-a 2:3 -j \"7 7\" -ms 2"},
        {"-a 2:3 -vm \"old vm\" -ms 2",         "-a 2:3 -vm \"old vm\" -ms 2",   "-a 2:3 -vm vm2 -ms 2"},
        {"-a 2:3 -vm x\"old vm\"y -j 7",        "-a 2:3 -vm x\"old vm\"y",       "-a 2:3 -vm vm2 -j 7"},
        // No quotes: as before.
        {"-a 2:3 -j 77 -vm vm1",                "-a 2:3 -vm vm1",                "-a 2:3 -j 77 -vm vm2"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectEdits(c.line, c.withoutJobId, c.vmReplaced);
    }
}

// The words of an option line are those the command-line splitter makes: a
// backslash-escaped quote inside quotes belongs to the word (outside quotes a
// backslash is itself and the quote after it opens a quoted part), a tab ends a
// word, and a vertical tab, form feed or carriage return is part of one.
TEST_F(RacUtilTest, WordsAreTheSplittersWords)
{
    const struct {
        const char* name;
        std::string line;
        std::string withoutJobId;
        std::string vmReplaced;  // with "vm2"
    } cases[] = {
        // clang-format off
        {"escaped quote inside quotes", "-cn \"a \\\" -j 5\" -ms 2",      "-cn \"a \\\" -j 5\" -ms 2",  "-cn \"a \\\" -j 5\" -ms 2"},
        {"escaped quote, then option",  "-cn \"a \\\" -vm b\" -j 7 -vm v1", "-cn \"a \\\" -vm b\" -vm v1", "-cn \"a \\\" -vm b\" -j 7 -vm vm2"},
        {"escaped backslash ends",      "-cn \"a\\\\\" -j 77 -ms 2",      "-cn \"a\\\\\" -ms 2",       "-cn \"a\\\\\" -j 77 -ms 2"},
        {"backslash outside quotes",    "-cn a\\\" -j 5\" -j 77 -ms 2",    "-cn a\\\" -j 5\" -ms 2",    "-cn a\\\" -j 5\" -j 77 -ms 2"},
        {"vertical tab in a value",     "-a 1:2 -j 7\v8 -ms 2",             "-a 1:2 -ms 2",                 "-a 1:2 -j 7\v8 -ms 2"},
        {"form feed in a value",        "-a 1:2 -vm v\f1 -ms 2",            "-a 1:2 -vm v\f1 -ms 2",        "-a 1:2 -vm vm2 -ms 2"},
        {"carriage return in a value",  "-a 1:2 -j 7\r -vm v1",             "-a 1:2 -vm v1",                "-a 1:2 -j 7\r -vm vm2"},
        {"tabs between words",          "-a 1:2\t-j\t77\t-vm\tv1",          "-a 1:2\t-vm\tv1",             "-a 1:2\t-j\t77\t-vm\tvm2"},
        {"a NUL ends the line",         std::string("-a 1:2\0 -j 7", 12), std::string("-a 1:2\0 -j 7", 12), std::string("-a 1:2\0 -j 7", 12)},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEdits(c.line, c.withoutJobId, c.vmReplaced);
    }
}

// An option's value is the next word, whatever it is: a value "-j" or "-vm"
// (a plain word) is no option, and an option that takes no value leaves the
// next word an option.
TEST_F(RacUtilTest, ValuesAreNoOptions)
{
    const struct {
        const char* line;
        const char* withoutJobId;
        const char* vmReplaced;  // with "vm2"
    } cases[] = {
        // clang-format off
        {"-a 1:2 -cn -j -j 77 -ms 2",        "-a 1:2 -cn -j -ms 2",        "-a 1:2 -cn -j -j 77 -ms 2"},
        {"-a 1:2 -cn -j -ms 2",              "-a 1:2 -cn -j -ms 2",        "-a 1:2 -cn -j -ms 2"},
        {"-a -j 77 -vm vm1",                 "-a -j 77 -vm vm1",           "-a -j 77 -vm vm2"},
        {"-a 1:2 -vh -vm -vm vm1",           "-a 1:2 -vh -vm -vm vm1",     "-a 1:2 -vh -vm -vm vm2"},
        {"-a 1:2 -vh -vm",                   "-a 1:2 -vh -vm",             "-a 1:2 -vh -vm"},
        {"-a 1:2 -j -vm -vm vm1",            "-a 1:2 -vm vm1",             "-a 1:2 -j -vm -vm vm2"},
        {"-j -vm -ms 2 -vm vm1",             "-j -vm -ms 2 -vm vm1",       "-j -vm -ms 2 -vm vm2"},
        {"-a 1:2 -TASKID -j -j 5",           "-a 1:2 -TASKID -j",          "-a 1:2 -TASKID -j -j 5"},
        {"-a 1:2 -cn \"-j\" -j 5",           "-a 1:2 -cn \"-j\"",          "-a 1:2 -cn \"-j\" -j 5"},
        // Job words with values of their own.
        {"RESTORE -j -j 77 -ms 2",           "RESTORE -j -j 77 -ms 2",     "RESTORE -j -j 77 -ms 2"},
        {"RESTORE 5 -p 2 -j 77",             "RESTORE 5 -p 2",             "RESTORE 5 -p 2 -j 77"},
        {"SAPRESTORE -j -vm -j 7 -vm v1",    "SAPRESTORE -j -vm -vm v1",   "SAPRESTORE -j -vm -j 7 -vm vm2"},
        // Options without a value.
        {"-data -j 77 -snap -vm vm1",        "-data -snap -vm vm1",        "-data -j 77 -snap -vm vm2"},
        {"BACKUP -jm 1 -logs -j 77 -tc",     "BACKUP -jm 1 -logs -tc",     "BACKUP -jm 1 -logs -j 77 -tc"},
        // A quoted option word is the option to the splitter.
        {"-a 1:2 \"-j\" 77 -ms 2",           "-a 1:2 -ms 2",               "-a 1:2 \"-j\" 77 -ms 2"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectEdits(c.line, c.withoutJobId, c.vmReplaced);
    }
}

}  // namespace
