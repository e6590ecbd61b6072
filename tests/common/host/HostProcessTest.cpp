#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/host/HostProcess.h"
#include "common/host/HostUsers.h"
#include "common/host/ThreadCapabilities.h"
#include "support/ChildProcess.h"
#include "support/SimFixture.h"
#include "support/UserDatabaseOverlay.h"
#include "util/CXqFile.h"
#include "util/CommandLineToArgv.h"

namespace {

class HostProcessTest : public SimFixture {};

// Far more than any command of these tests writes or takes, unless it runs away.
const HostProcess::Limits c_roomy{1u << 20, 20};
const std::chrono::milliseconds c_childLimit(20000);
const char* const c_secret = "root's secret";
const int c_noSignal = 0;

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

HostUser Nobody()
{
    HostUser nobody;
    HostUsers::ByName("nobody", nobody);
    return nobody;
}

// How a run goes, plain or as an unprivileged user: the rules for the
// command's surroundings hold for both.
struct Runner {
    const char* what;
    bool asUser;
};
const Runner c_runners[] = {{"plain", false}, {"as a user", true}};

int RunWith(const Runner& runner, const std::vector<std::string>& argv, const HostProcess::Limits& limits,
            std::string& out, std::string& err)
{
    return runner.asUser ? HostProcess::RunAsUser(argv, Nobody(), limits, out, err)
                         : HostProcess::Run(argv, limits, out, err);
}

// Whether process `pid`, which is not this one's child, ends within a short
// wait (a killed process may take a moment to go).
bool EndsSoon(pid_t pid)
{
    const int c_endWaitMs = 5000;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    const bool done = ::poll(&ended, 1, c_endWaitMs) == 1;
    ::close(fd);
    return done;
}

TEST_F(HostProcessTest, ShellCharactersStayLiteral)
{
    const std::string marker = TempDir() + "/injected";
    const std::string tricky = "x; touch " + marker + " $(touch " + marker + ") `id` | cat > " + marker;
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"printf", "%s", tricky}, c_roomy, out, err), 0);
    EXPECT_EQ(out, tricky);
    EXPECT_FALSE(CXqFile::Exists(marker));

    // A text split into words splits at blanks only; quotes keep a word whole.
    EXPECT_EQ(HostProcess::Run(Words("printf %s \"a;b $(x) c\""), c_roomy, out, err), 0);
    EXPECT_EQ(out, "a;b $(x) c");
    EXPECT_EQ(HostProcess::Run(Words("echo hi; touch " + marker), c_roomy, out, err), 0);
    EXPECT_EQ(out, "hi; touch " + marker + "\n");
    EXPECT_FALSE(CXqFile::Exists(marker));
}

TEST_F(HostProcessTest, ExitCodesAndStreams)
{
    std::string out;
    std::string err;
    EXPECT_EQ(
        HostProcess::Run(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2; exit 3"}, c_roomy, out, err), 3);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");

    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"sh", "-c", "echo out; echo err >&2"}, c_roomy, out, err, true),
              0);
    EXPECT_EQ(out, "out\nerr\n");
    EXPECT_EQ(err, "");

    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"sh", "-c", "kill -TERM $$"}, c_roomy, out, err),
              128 + SIGTERM);
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{TempDir() + "/no-such-program"}, c_roomy, out, err),
              HostProcess::c_cannotStart);
    EXPECT_EQ(HostProcess::Run(std::vector<std::string>{}, c_roomy, out, err), HostProcess::c_notRun);
    EXPECT_EQ(HostProcess::Run(Words("   "), c_roomy, out, err), HostProcess::c_notRun);
    // A run is always bounded.
    for (const HostProcess::Limits unbounded : {HostProcess::Limits{0, 1}, HostProcess::Limits{1, 0}})
        EXPECT_EQ(HostProcess::Run(std::vector<std::string>{"true"}, unbounded, out, err), HostProcess::c_notRun);
}

TEST_F(HostProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    std::string out;
    std::string err;
    const int rc =
        HostProcess::Run(std::vector<std::string>{"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"},
                         c_roomy, out, err);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.size(), 300000u);
    EXPECT_EQ(err.size(), 300000u);
}

// A command that writes more than the caller can use, or does not end
// (itself, or what it left behind holding its output, or after it closed its
// output) is ended with its whole process group when its limit is reached:
// the runner neither keeps the output nor waits on.
TEST_F(HostProcessTest, OutputAndTimeAreBounded)
{
    const size_t c_usable = 4096;
    const HostProcess::Limits c_shortTime{c_usable, 1};
    const HostProcess::Limits c_longTime{c_usable, 600};
    const struct {
        const char* what;
        std::vector<std::string> argv;
        HostProcess::Limits limits;
        const char* reason;
    } cases[] = {
        {"endless output", {"yes"}, c_longTime, HostProcess::c_outputTooLong},
        {"endless error output", {"sh", "-c", "yes >&2"}, c_longTime, HostProcess::c_outputTooLong},
        {"one line more than usable",
         {"sh", "-c", "head -c 4096 /dev/zero; echo"},
         c_longTime,
         HostProcess::c_outputTooLong},
        {"runs on", {"sleep", "600"}, c_shortTime, HostProcess::c_timedOut},
        {"a background child holds the output",
         {"sh", "-c", "sleep 600 & echo $!"},
         c_shortTime,
         HostProcess::c_timedOut},
        {"closed its output and runs on",
         {"sh", "-c", "exec >&- 2>&-; exec sleep 600"},
         c_shortTime,
         HostProcess::c_timedOut},
    };
    for (const Runner& runner : c_runners) {
        if (runner.asUser && !HostUsers::IsPrivileged())
            continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(runner.what) + ": " + c.what);
            // The child's own limit only catches a runner that waits on.
            const ChildResult result = RunInChild(
                [&](ChildChannel& say) {
                    std::string out;
                    std::string err;
                    const int rc = RunWith(runner, c.argv, c.limits, out, err);
                    say.Say(rc == HostProcess::c_notRun ? "not run|" : "rc " + std::to_string(rc) + "|");
                    say.Say(err + "|");
                    say.Say(out.size() <= c_usable ? "bounded|" : "kept " + std::to_string(out.size()) + "|");
                    // What the command left behind went with its group.
                    const pid_t background = static_cast<pid_t>(std::atoi(out.c_str()));
                    say.Say(background <= 0 || EndsSoon(background) ? "gone" : "left behind");
                    return 0;
                },
                c_childLimit);
            EXPECT_FALSE(result.timedOut) << "the runner waited without bound";
            EXPECT_EQ(result.output, std::string("not run|") + c.reason + "|bounded|gone");
        }
    }
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::Run({"sh", "-c", "head -c 4095 /dev/zero; echo"}, c_longTime, out, err), 0) << err;
    EXPECT_EQ(out.size(), c_usable);
}

// The command starts in a session of its own: the runner's controlling
// terminal, where a root shell may read its keystrokes, is not the command's
// to open.
TEST_F(HostProcessTest, CommandHasNoControllingTerminalOfTheRunner)
{
    for (const Runner& runner : c_runners) {
        if (runner.asUser && !HostUsers::IsPrivileged())
            continue;
        SCOPED_TRACE(runner.what);
        const ChildResult result = RunInChild(
            [&](ChildChannel& say) {
                // A runner in the foreground of a terminal of its own.
                if (::setsid() < 0)
                    return 1;
                const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
                    return 2;
                const char* name = ::ptsname(master);
                const int terminal = name ? ::open(name, O_RDWR | O_CLOEXEC) : -1;
                if (terminal < 0)
                    return 3;
                const int own = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
                if (own < 0)
                    return 4;
                ::close(own);
                std::string out;
                std::string err;
                const int rc = RunWith(runner, {"sh", "-c", "exec 3</dev/tty && echo opened"}, c_roomy, out, err);
                say.Say(rc == 0 ? "rc 0 " + out : "refused");
                return 0;
            },
            c_childLimit);
        ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
        EXPECT_EQ(result.output, "refused");
    }
}

// A descriptor the runner left open without close-on-exec (a launcher's, a
// library's) reaches no command: here one on a file only root may read, once
// on a number a shell can name and once on a high one.
TEST_F(HostProcessTest, CommandGetsNoDescriptorOfTheRunner)
{
    const std::string rootOnly = TempDir() + "/root-only";
    std::ofstream(rootOnly) << c_secret;
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    const int c_high = 200;
    const int c_firstFree = 3;
    const int c_lastShellNamed = 9;
    for (const Runner& runner : c_runners) {
        if (runner.asUser && !HostUsers::IsPrivileged())
            continue;
        SCOPED_TRACE(runner.what);
        const ChildResult result = RunInChild(
            [&](ChildChannel& say) {
                const int opened = ::open(rootOnly.c_str(), O_RDONLY);
                if (opened < 0 || ::dup2(opened, c_high) != c_high)
                    return 1;
                // A shell names descriptors up to 9 only: the first free one.
                int fd = c_firstFree;
                while (fd <= c_lastShellNamed && ::fcntl(fd, F_GETFD) >= 0)
                    ++fd;
                if (fd > c_lastShellNamed || ::dup2(opened, fd) != fd)
                    return 2;
                const std::string script = "cat <&" + std::to_string(fd) + "; cat /proc/self/fd/" +
                                           std::to_string(c_high) + "; test -e /proc/$$/fd/" + std::to_string(c_high) +
                                           " && echo inherited";
                std::string out;
                std::string err;
                RunWith(runner, {"sh", "-c", script}, c_roomy, out, err);
                say.Say(out);
                return 0;
            },
            c_childLimit);
        ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
        EXPECT_EQ(result.output, "");
    }
}

// A poll that fails for good (here: the descriptor limit dropped below what
// poll is asked to watch) must not leave the runner waiting for a command
// that may never end: the command is killed and reaped.
TEST_F(HostProcessTest, PollFailureKillsAndReapsTheCommand)
{
    const std::string ready = TempDir() + "/ready";
    const std::string go = TempDir() + "/go";
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            // A helper process squeezes this one's descriptor limit once the
            // command runs, then lets the command go on.
            const pid_t runner = ::getpid();
            struct rlimit usual;
            if (::getrlimit(RLIMIT_NOFILE, &usual) != 0)
                return 4;
            ChildProcess squeezer([&](ChildChannel& tell) {
                std::ifstream readyIn(ready);
                std::string commandPid;
                if (!std::getline(readyIn, commandPid))
                    return 1;
                const struct rlimit one = {1, usual.rlim_max};
                if (::prlimit(runner, RLIMIT_NOFILE, &one, nullptr) != 0)
                    return 2;
                tell.Say(commandPid);
                std::ofstream(go) << "go\n";
                return 0;
            });
            std::string out;
            std::string err;
            // The command talks to the helper through the two FIFOs.
            const std::string script = "echo $$ > " + ready + "; read line < " + go + "; echo woken; exec sleep 60";
            const int rc = HostProcess::Run(std::vector<std::string>{"sh", "-c", script}, c_roomy, out, err);
            ::setrlimit(RLIMIT_NOFILE, &usual);
            const ChildResult squeezed = squeezer.Wait();
            if (!squeezed.Succeeded())
                return 10 + squeezed.exitCode;
            const pid_t commandPid = static_cast<pid_t>(std::atoi(squeezed.output.c_str()));
            say.Say("rc=" + std::to_string(rc) + "\n");
            if (commandPid <= 0)
                return 6;
            // Reaped: the command's process is gone, not a zombie or still asleep.
            return ::kill(commandPid, c_noSignal) != 0 && errno == ESRCH ? 0 : 5;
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
    const HostUser nobody = Nobody();
    ASSERT_FALSE(nobody.name.empty());
    std::vector<uint32_t> expectedGroups;
    ASSERT_TRUE(HostUsers::GroupsOf(nobody, expectedGroups));
    std::string out;
    std::string err;
    ASSERT_EQ(HostProcess::RunAsUser({"id", "-u"}, nobody, c_roomy, out, err), 0) << err;
    EXPECT_EQ(out, std::to_string(nobody.uid) + "\n");
    ASSERT_EQ(HostProcess::RunAsUser({"id", "-G"}, nobody, c_roomy, out, err), 0) << err;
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
    EXPECT_NE(HostProcess::RunAsUser({"cp", secret, copy}, nobody, c_roomy, out, err), 0);
    EXPECT_FALSE(CXqFile::Exists(copy));
    EXPECT_EQ(HostProcess::RunAsUser({"cp", shared, TempDir() + "/copy"}, nobody, c_roomy, out, err), 1);
    EXPECT_FALSE(CXqFile::Exists(TempDir() + "/copy"));
    ASSERT_EQ(HostProcess::RunAsUser({"cp", shared, copy}, nobody, c_roomy, out, err), 0) << err;
    struct stat made {};
    ASSERT_EQ(::stat(copy.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, nobody.uid);
    EXPECT_EQ(made.st_gid, nobody.gid);
}

// No capability of the runner's reaches the command: not one that a
// launcher handed down as inheritable or ambient (a program of the host with
// matching file capabilities would take it up), nor, with the change of user
// told to keep them, the rest.
TEST_F(HostProcessTest, RunAsUserHoldsNoCapability)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "taking another user needs a privileged process";
    const uint64_t c_handedDown = uint64_t(1) << CAP_SYS_PTRACE;
    const struct {
        const char* what;
        bool keepAcrossUserChange;
    } cases[] = {
        {"inheritable and ambient", false},
        {"kept across the change of user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult result = RunInChild(
            [&](ChildChannel& say) {
                ThreadCapabilities::Sets sets;
                if (!ThreadCapabilities::Read(sets))
                    return 1;
                sets.inheritable |= c_handedDown;
                if (!ThreadCapabilities::Write(sets) ||
                    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_PTRACE, 0, 0) != 0)
                    return 2;
                if (c.keepAcrossUserChange && ::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0)
                    return 3;
                std::string out;
                std::string err;
                const int rc =
                    HostProcess::RunAsUser({"grep", "^Cap[IPEA]", "/proc/self/status"}, Nobody(), c_roomy, out, err);
                say.Say(rc == 0 ? out : "rc " + std::to_string(rc) + " " + err);
                return 0;
            },
            c_childLimit);
        ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
        std::istringstream lines(result.output);
        size_t sets = 0;
        for (std::string label, value; lines >> label >> value; ++sets)
            EXPECT_EQ(value, "0000000000000000") << label;
        EXPECT_EQ(sets, 4u) << result.output;
    }
}

// Root, a user in root's group, and a user that cannot be taken wholly start
// nothing; the first two make no process at all and say why.
TEST_F(HostProcessTest, RunAsUserStartsNothingItCannotRunAsThatUser)
{
    std::string out;
    std::string err;
    EXPECT_EQ(HostProcess::RunAsUser({"true"}, HostUser(), c_roomy, out, err), HostProcess::c_notRun);
    HostUser root;
    ASSERT_TRUE(HostUsers::ByName("root", root));
    const std::string marker = TempDir() + "/started";
    EXPECT_EQ(HostProcess::RunAsUser({"touch", marker}, root, c_roomy, out, err), HostProcess::c_notRun);
    EXPECT_NE(err.find("root"), std::string::npos) << err;

    // A runner that is no longer root cannot take another user.
    const HostUser nobody = Nobody();
    HostUser daemon;
    ASSERT_TRUE(HostUsers::ByName("daemon", daemon));
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            if (HostUsers::IsPrivileged() && (::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0))
                return 2;
            std::string childOut;
            std::string childErr;
            say.Say(std::to_string(HostProcess::RunAsUser({"touch", marker}, daemon, c_roomy, childOut, childErr)));
            return 0;
        },
        c_childLimit);
    ASSERT_TRUE(result.Succeeded()) << result.exitCode;
    EXPECT_EQ(result.output, std::to_string(HostProcess::c_cannotStart));
    EXPECT_FALSE(CXqFile::Exists(marker));

    if (!HostUsers::IsPrivileged())
        return;
    const std::string folder = TempDir();
    const ChildResult zero = RunInChild(
        [&](ChildChannel& say) {
            std::string why;
            if (!UserDatabaseOverlay::AddRootGroupUsers(folder, why)) {
                say.Say(why);
                return 1;
            }
            for (const char* name : {UserDatabaseOverlay::c_primaryInRootsGroup,
                                     UserDatabaseOverlay::c_memberOfRootsGroup, UserDatabaseOverlay::c_plainUser}) {
                HostUser user;
                if (!HostUsers::ByName(name, user))
                    return 2;
                std::string childOut;
                std::string childErr;
                const int rc = HostProcess::RunAsUser({"id", "-G"}, user, c_roomy, childOut, childErr);
                const bool says = childErr.find("root's group") != std::string::npos;
                say.Say(std::string(name) +
                        (rc == 0                               ? " ran"
                         : rc == HostProcess::c_notRun && says ? " refused"
                                                               : " other") +
                        "|");
            }
            return 0;
        },
        c_childLimit);
    ASSERT_TRUE(zero.Succeeded()) << zero.output;
    EXPECT_EQ(zero.output, std::string(UserDatabaseOverlay::c_primaryInRootsGroup) + " refused|" +
                               UserDatabaseOverlay::c_memberOfRootsGroup + " refused|" +
                               UserDatabaseOverlay::c_plainUser + " ran|");
}

}  // namespace
