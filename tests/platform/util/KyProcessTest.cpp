#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/SimFixture.h"
#include "util/CXqFile.h"
#include "util/KyProcess.h"

namespace {

class KyProcessTest : public SimFixture {};

TEST_F(KyProcessTest, ShellCharactersStayLiteral)
{
    const std::string marker = TempDir() + "/injected";
    const std::string tricky = "x; touch " + marker + " $(touch " + marker + ") `id` | cat > " + marker;
    std::string out;
    std::string err;
    EXPECT_EQ(KyProcess::system(std::vector<std::string>{"printf", "%s", tricky}, out, err), 0);
    EXPECT_EQ(out, tricky);
    EXPECT_FALSE(CXqFile::Exists(marker));

    // The text form splits at blanks only; quotes keep a word whole.
    EXPECT_EQ(KyProcess::system("printf %s \"a;b $(x) c\"", out, err), 0);
    EXPECT_EQ(out, "a;b $(x) c");
    EXPECT_EQ(KyProcess::system("echo hi; touch " + marker, out, err), 0);
    EXPECT_EQ(out, "hi; touch " + marker + "\n");
    EXPECT_FALSE(CXqFile::Exists(marker));
}

TEST_F(KyProcessTest, ExitCodesAndStreams)
{
    std::string out;
    std::string err;
    EXPECT_EQ(KyProcess::system(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2; exit 3"}, out, err), 3);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");

    EXPECT_EQ(KyProcess::system(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2"}, out, err, 0, true), 0);
    EXPECT_EQ(out, "out\nerr\n");
    EXPECT_EQ(err, "");

    EXPECT_EQ(KyProcess::system(std::vector<std::string>{TempDir() + "/no-such-program"}, out, err), 127);
    EXPECT_EQ(KyProcess::system(std::vector<std::string>{}, out, err), -1);
    EXPECT_EQ(KyProcess::system("   ", out, err), -1);
}

TEST_F(KyProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    std::string out;
    std::string err;
    const int rc = KyProcess::system(
        std::vector<std::string>{"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}, out, err, 20);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.size(), 300000u);
    EXPECT_EQ(err.size(), 300000u);
}

TEST_F(KyProcessTest, TimeOutKillsTheChild)
{
    std::string out;
    std::string err;
    EXPECT_EQ(KyProcess::system(std::vector<std::string>{"sleep", "30"}, out, err, 1), 128 + 9);
}

}  // namespace
