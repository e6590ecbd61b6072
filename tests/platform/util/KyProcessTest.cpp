/*
 * Checks KyProcess::system, which runs a command split into words without a shell, fills the out
 * and err strings and returns the exit status. The cases cover literal words, exit codes, merged
 * streams, large output on both pipes and a time-out.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/support/SimFixture.h"
#include "util/CXqFile.h"
#include "util/KyProcess.h"

namespace {

class KyProcessTest : public SimFixture {};

// The command is split into words, never handed to a shell: quotes keep a
// word whole and shell characters stay literal.
TEST_F(KyProcessTest, WordsReachTheProgramLiterally)
{
    const std::string marker = TempDir() + "/injected";
    std::string out;
    std::string err;
    // The quoted word reaches printf whole, so the semicolon and "$(x)" print as plain text.
    EXPECT_EQ(KyProcess::system("printf %s \"a;b $(x) c\"", out, err), 0);
    EXPECT_EQ(out, "a;b $(x) c");
    // The semicolon is only another word for echo, so touch never runs and the marker file must
    // not exist.
    EXPECT_EQ(KyProcess::system("echo hi; touch " + marker, out, err), 0);
    EXPECT_EQ(out, "hi; touch " + marker + "\n");
    EXPECT_FALSE(CXqFile::Exists(marker));
}

TEST_F(KyProcessTest, ExitCodesAndStreams)
{
    struct Case {
        const char* command;
        bool merge;
        int rc;
        const char* out;
        const char* err;
    };
    // Both strings start as "stale", so each row also proves they are replaced even when the
    // command writes nothing. A death by SIGTERM gives 128 + 15, and a blank command gives -1.
    const Case cases[] = {
        {"sh -c \"echo out; echo err >&2; exit 3\"", false, 3, "out\n", "err\n"},
        {"sh -c \"echo out; echo err >&2\"", true, 0, "out\nerr\n", ""},
        {"sh -c \"kill -TERM $$\"", false, 128 + 15, "", ""},
        {"/no/such/program", false, 127, "", ""},
        {"   ", false, -1, "", ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        std::string err = "stale";
        EXPECT_EQ(KyProcess::system(c.command, out, err, 0, c.merge), c.rc) << c.command;
        EXPECT_EQ(out, c.out) << c.command;
        EXPECT_EQ(err, c.err) << c.command;
    }
}

TEST_F(KyProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    std::string out;
    std::string err;
    // 300000 bytes on each stream is more than a pipe usually buffers, so reading one stream to
    // its end before the other would leave the child blocked.
    EXPECT_EQ(KyProcess::system("sh -c \"head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2\"", out, err, 20), 0);
    EXPECT_EQ(out.size(), 300000u);
    EXPECT_EQ(err.size(), 300000u);
}

TEST_F(KyProcessTest, TimeOutKillsTheCommand)
{
    std::string out;
    std::string err;
    // The killed command reports 128 + 9, the SIGKILL status.
    EXPECT_EQ(KyProcess::system("sleep 30", out, err, 1), 128 + 9);
}

}  // namespace
