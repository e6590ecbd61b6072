#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/HostProcess.h"
#include "common/host/HostUsers.h"
#include "support/ChildProcess.h"
#include "support/SimFixture.h"
#include "util/CXqFile.h"
#include "util/CommandLineToArgv.h"

namespace {

class HostProcessTest : public SimFixture {};

// A command line as the platform's splitter makes words of it.
std::vector<std::string> Words(const std::string& line)
{
    int count = 0;
    char** words = CommandLineToArgv(line.c_str(), &count, " \t");
    std::vector<std::string> argv;
    for (int i = 0; words && i < count; ++i)
        argv.push_back(words[i]);
    std::free(words);
    return argv;
}

TEST_F(HostProcessTest, ShellCharactersStayLiteral)
{
    const std::string marker = TempDir() + "/injected";
    const std::string tricky = "x; touch " + marker + " $(touch " + marker + ") `id` | cat > " + marker;
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"printf", "%s", tricky}, out, err), 0);
    EXPECT_EQ(out, tricky);
    EXPECT_FALSE(CXqFile::Exists(marker));

    // A text split into words splits at blanks only; quotes keep a word whole.
    EXPECT_EQ(HostProcess::Run(Words("printf %s \"a;b $(x) c\""), out, err), 0);
    EXPECT_EQ(out, "a;b $(x) c");
    EXPECT_EQ(HostProcess::Run(Words("echo hi; touch " + marker), out, err), 0);
    EXPECT_EQ(out, "hi; touch " + marker + "\n");
    EXPECT_FALSE(CXqFile::Exists(marker));
}

TEST_F(HostProcessTest, ExitCodesAndStreams)
{
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2; exit 3"}, out, err), 3);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");

    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2"}, out, err, 0, true), 0);
    EXPECT_EQ(out, "out\nerr\n");
    EXPECT_EQ(err, "");

    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{TempDir() + "/no-such-program"}, out, err), 127);
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{}, out, err), -1);
    EXPECT_EQ(HostProcess::Run(Words("   "), out, err), -1);
}

TEST_F(HostProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    std::string out;
    std::string err;
    const int rc = HostProcess::Run(
        std::vector<std::string>{"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}, out, err, 20);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.size(), 300000u);
    EXPECT_EQ(err.size(), 300000u);
}

TEST_F(HostProcessTest, TimeOutKillsTheChild)
{
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"sleep", "30"}, out, err, 1), 128 + 9);
}

// The command's descriptors are its standard streams and what the caller
// itself left open to children: the runner's own /dev/null is not among them.
TEST_F(HostProcessTest, CommandGetsNoDescriptorOfTheRunner)
{
    std::set<int> expected = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            const int flags = entry->d_name[0] == '.' ? -1 : ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC) && fd != ::dirfd(dir))
                expected.insert(fd);
        }
        ::closedir(dir);
    }
    std::string out;
    std::string err;
    // One "fd target" line per descriptor of the command (the shell's own
    // directory and pipe descriptors for the listing point elsewhere).
    ASSERT_EQ(HostProcess::Run(
                  std::vector<std::string>{"sh", "-c", "for f in /proc/$$/fd/*; do echo ${f##*/} $(readlink $f); done"},
                  out, err),
              0);
    std::istringstream lines(out);
    int fd = -1;
    std::string target;
    size_t nulls = 0;
    while (lines >> fd >> target) {
        if (target != "/dev/null")
            continue;
        ++nulls;
        EXPECT_TRUE(expected.count(fd)) << "descriptor " << fd << " of the runner reached the command";
    }
    EXPECT_GE(nulls, 1u) << out;  // standard input
}

// A poll that fails for good (here: the descriptor limit dropped below what
// poll is asked to watch) must not leave the runner waiting for a command
// that may never end: the command is killed and reaped.
TEST_F(HostProcessTest, PollFailureKillsAndReapsTheCommand)
{
    const ChildResult result = RunInChild(
        [](ChildChannel& say) {
            int ready[2];
            int go[2];
            if (::pipe(ready) != 0 || ::pipe(go) != 0)
                return 2;
            // A helper process squeezes this one's descriptor limit once the
            // command runs, then lets the command go on.
            const pid_t runner = ::getpid();
            struct rlimit usual;
            if (::getrlimit(RLIMIT_NOFILE, &usual) != 0)
                return 4;
            ChildProcess squeezer([&](ChildChannel& tell) {
                char text[32] = {0};
                if (::read(ready[0], text, sizeof(text) - 1) <= 0)
                    return 1;
                const struct rlimit one = {1, usual.rlim_max};
                if (::prlimit(runner, RLIMIT_NOFILE, &one, nullptr) != 0)
                    return 2;
                tell.Say(text);
                return ::write(go[1], "go\n", 3) == 3 ? 0 : 3;
            });
            std::string out;
            std::string err;
            // The command inherits both pipe ends (they are not close-on-exec).
            const std::string script = "echo $$ > /proc/self/fd/" + std::to_string(ready[1]) +
                                       "; read line < /proc/self/fd/" + std::to_string(go[0]) +
                                       "; echo woken; exec sleep 60";
            const int rc = HostProcess::Run(std::vector<std::string>{"sh", "-c", script}, out, err);
            ::setrlimit(RLIMIT_NOFILE, &usual);
            const ChildResult squeezed = squeezer.Wait();
            if (!squeezed.Succeeded())
                return 10 + squeezed.exitCode;
            const pid_t commandPid = static_cast<pid_t>(std::atoi(squeezed.output.c_str()));
            say.Say("rc=" + std::to_string(rc) + "\n");
            if (commandPid <= 0)
                return 6;
            // Reaped: the command's process is gone, not a zombie or still asleep.
            return ::kill(commandPid, 0) != 0 && errno == ESRCH ? 0 : 5;
        },
        std::chrono::seconds(10));
    EXPECT_FALSE(result.timedOut) << "the runner waited for the command without bound";
    EXPECT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
    EXPECT_NE(result.output.find("rc=-1"), std::string::npos) << result.output;
}

// Run as another user, a command has that user's ids and groups and nothing
// of the runner's: a copy it makes reads and writes with that user's rights only.
TEST_F(HostProcessTest, RunAsUserHasThatUsersRightsOnly)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "taking another user needs a privileged process";
    HostUser nobody;
    ASSERT_TRUE(HostUsers::ByName("nobody", nobody));
    std::vector<uint32_t> expectedGroups;
    ASSERT_TRUE(HostUsers::GroupsOf(nobody, expectedGroups));
    std::string out;
    std::string err;
    ASSERT_EQ(HostProcess::RunAsUser({"id", "-u"}, nobody, out, err), 0) << err;
    EXPECT_EQ(out, std::to_string(nobody.uid) + "\n");
    ASSERT_EQ(HostProcess::RunAsUser({"id", "-G"}, nobody, out, err), 0) << err;
    std::istringstream listed(out);
    std::set<uint32_t> groups;
    for (uint32_t id = 0; listed >> id;)
        groups.insert(id);
    EXPECT_EQ(groups, std::set<uint32_t>(expectedGroups.begin(), expectedGroups.end()));

    // The user may pass through the test's folder into one of its own.
    ASSERT_EQ(::chmod(TempDir().c_str(), 0711), 0);
    const std::string own = TempDir() + "/own";
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chown(own.c_str(), nobody.uid, nobody.gid), 0);
    const std::string secret = TempDir() + "/secret";
    const std::string shared = TempDir() + "/shared";
    std::ofstream(secret) << "secret\n";
    std::ofstream(shared) << "shared\n";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    const std::string copy = own + "/copy";
    EXPECT_NE(HostProcess::RunAsUser({"cp", secret, copy}, nobody, out, err), 0);
    EXPECT_FALSE(CXqFile::Exists(copy));
    EXPECT_EQ(HostProcess::RunAsUser({"cp", shared, TempDir() + "/copy"}, nobody, out, err), 1);
    EXPECT_FALSE(CXqFile::Exists(TempDir() + "/copy"));
    ASSERT_EQ(HostProcess::RunAsUser({"cp", shared, copy}, nobody, out, err), 0) << err;
    struct stat made {};
    ASSERT_EQ(::stat(copy.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, nobody.uid);
    EXPECT_EQ(made.st_gid, nobody.gid);
}

// A runner that cannot take the user starts nothing; a user whose groups
// cannot be read makes no process at all.
TEST_F(HostProcessTest, RunAsUserStartsNothingItCannotRunAsThatUser)
{
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::RunAsUser({"true"}, HostUser(), out, err), -1);
    HostUser root;
    ASSERT_TRUE(HostUsers::ByName("root", root));
    HostUser nobody;
    ASSERT_TRUE(HostUsers::ByName("nobody", nobody));
    const std::string marker = TempDir() + "/started";
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            if (HostUsers::IsPrivileged() && (::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0))
                return 2;
            std::string childOut;
            std::string childErr;
            say.Say(std::to_string(HostProcess::RunAsUser({"touch", marker}, root, childOut, childErr)));
            return 0;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(result.Succeeded()) << result.exitCode;
    EXPECT_EQ(result.output, "127");
    EXPECT_FALSE(CXqFile::Exists(marker));
}

}  // namespace
