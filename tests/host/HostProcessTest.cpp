#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <map>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/ActAsUser.h"
#include "host/HostEnv.h"
#include "host/HostProcess.h"
#include "host/HostUsers.h"
#include "host/ThreadCapabilities.h"
#include "host/UserEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/UserDatabaseOverlay.h"
#include "tests/support/WaitUntil.h"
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

// Whether process `pid` is blocked in a poll. A process whose state this one
// may not read counts as blocked: there is nothing better to wait for.
bool BlockedInPoll(pid_t pid)
{
    std::string word;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> word;
    if (word.empty())
        return true;
    const long number = std::strtol(word.c_str(), nullptr, 10);
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return word != "running" && number == SYS_ppoll;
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

// The runners this process may use: running as a user takes root.
std::vector<Runner> UsableRunners()
{
    std::vector<Runner> usable;
    for (const Runner& runner : c_runners)
        if (!runner.asUser || HostUsers::IsPrivileged())
            usable.push_back(runner);
    return usable;
}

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
    for (const Runner& runner : UsableRunners()) {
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

// A clock whose time passes only while the runner waits with nothing
// ready: each such wait lets its whole time pass at once. So a command that
// runs on reaches its limit at once, and the time it was given shows exactly.
class WaitsPassAtOnce : public HostEnv {
public:
    int64_t NowMs() override { return m_nowMs; }
    int Poll(pollfd* fds, size_t count, int64_t timeoutMs) override
    {
        const int ready = ::poll(fds, static_cast<nfds_t>(count), 0);
        if (ready == 0 && timeoutMs > 0)
            m_nowMs += timeoutMs;
        return ready;
    }
    // Made for the runs' limits: one passes at once.
    bool TimesPrograms() const override { return true; }

private:
    int64_t m_nowMs = 0;
};

// Puts a clock in place for the runner while it lives.
class RunnerClock {
public:
    explicit RunnerClock(HostEnv& clock) : m_previous(HostEnv::Use(&clock)) {}
    ~RunnerClock() { HostEnv::Use(m_previous); }
    RunnerClock(const RunnerClock&) = delete;
    RunnerClock& operator=(const RunnerClock&) = delete;

private:
    HostEnv* m_previous;
};

// The limit is the caller's seconds, to the millisecond: the command is
// ended neither sooner nor later, whether it holds its output open or not.
TEST_F(HostProcessTest, TimeLimitIsTheCallersSeconds)
{
    const int64_t c_msPerSecond = 1000;
    const int c_orabaseSeconds = 60;
    const int c_shortest = 1;
    const struct {
        const char* what;
        std::vector<std::string> argv;
    } commands[] = {
        {"runs on", {"sleep", "600"}},
        {"closed its output and runs on", {"sh", "-c", "exec >&- 2>&-; exec sleep 600"}},
    };
    for (const Runner& runner : UsableRunners()) {
        for (const auto& command : commands)
            for (const int seconds : {c_shortest, c_orabaseSeconds}) {
                SCOPED_TRACE(std::string(runner.what) + ", " + command.what + ", " + std::to_string(seconds) + " s");
                WaitsPassAtOnce clock;
                const RunnerClock inPlace(clock);
                std::string out;
                std::string err;
                EXPECT_EQ(RunWith(runner, command.argv, HostProcess::Limits{c_roomy.outputBytes, seconds}, out, err),
                          HostProcess::c_notRun);
                EXPECT_EQ(err, HostProcess::c_timedOut);
                EXPECT_EQ(clock.NowMs(), seconds * c_msPerSecond);
            }
    }
}

// The command starts in a session of its own: the runner's controlling
// terminal, where a root shell may read its keystrokes, is not the command's
// to open.
TEST_F(HostProcessTest, CommandHasNoControllingTerminalOfTheRunner)
{
    for (const Runner& runner : UsableRunners()) {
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

// Makes close_range fail in the calling process and the ones it forks, as
// on a kernel without it, so that a runner must close by its fallback.
bool WithoutCloseRange()
{
#ifdef SYS_close_range
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(code) / sizeof(code[0])), code};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    return ::syscall(SYS_close_range, ~0u, ~0u, 0) != 0 && errno == ENOSYS;
#else
    return true;
#endif
}

// Puts a descriptor at a number while it lives, and gives the number back
// whatever it held before (the test's own channel may be there).
class Occupied {
public:
    Occupied(int fd, int number) : m_number(number)
    {
        m_flags = ::fcntl(number, F_GETFD);
        if (m_flags >= 0)
            m_saved = ::fcntl(number, F_DUPFD_CLOEXEC, c_savedFrom);
        m_placed = (m_flags < 0 || m_saved >= 0) && ::dup2(fd, number) == number;
    }
    ~Occupied()
    {
        if (m_saved >= 0) {
            ::dup3(m_saved, m_number, (m_flags & FD_CLOEXEC) ? O_CLOEXEC : 0);
            ::close(m_saved);
        } else if (m_placed) {
            ::close(m_number);
        }
    }
    Occupied(const Occupied&) = delete;
    Occupied& operator=(const Occupied&) = delete;
    bool Placed() const { return m_placed; }

private:
    static constexpr int c_savedFrom = 300;
    int m_number;
    int m_flags = -1;
    int m_saved = -1;
    bool m_placed = false;
};

// A descriptor the runner left open without close-on-exec (a launcher's, a
// library's) reaches no command, at any number: here one on a file only root
// may read, right after the standard streams, where a shell names it, right
// past the first 1024 and at the last number the limit allows; with the
// kernel's close_range and with the runner's own loop where the kernel has none.
TEST_F(HostProcessTest, CommandGetsNoDescriptorOfTheRunner)
{
    const std::string rootOnly = TempDir() + "/root-only";
    std::ofstream(rootOnly) << c_secret;
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    const int c_firstAfterStreams = 3;
    const int c_shellNamed = 7;
    const int c_pastFirst1024 = 1024;
    const int c_openedAt = 500;
    // Room for the last case above the others, where the hard limit allows.
    const rlim_t c_wantedLimit = 4096;
    const struct {
        const char* what;
        bool withoutCloseRange;
    } kernels[] = {{"close_range", false}, {"no close_range", true}};
    for (const Runner& runner : UsableRunners()) {
        for (const auto& kernel : kernels) {
            SCOPED_TRACE(std::string(runner.what) + ", " + kernel.what);
            const ChildResult result = RunInChild(
                [&](ChildChannel& say) {
                    struct rlimit limit;
                    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
                        return 1;
                    if (limit.rlim_cur < c_wantedLimit && limit.rlim_max >= c_wantedLimit) {
                        limit.rlim_cur = c_wantedLimit;
                        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                            return 2;
                    }
                    if (kernel.withoutCloseRange && !WithoutCloseRange())
                        return 3;
                    const int last = static_cast<int>(limit.rlim_cur) - 1;
                    std::vector<int> numbers{c_firstAfterStreams, c_shellNamed};
                    for (const int high : {c_pastFirst1024, last})
                        if (high > c_shellNamed && high <= last)
                            numbers.push_back(high);
                    // Away from the numbers placed, which it would otherwise
                    // take, close-on-exec, as the lowest free one.
                    const int first = ::open(rootOnly.c_str(), O_RDONLY | O_CLOEXEC);
                    const int opened = first < 0 ? -1 : ::fcntl(first, F_DUPFD_CLOEXEC, c_openedAt);
                    if (first >= 0)
                        ::close(first);
                    if (opened < 0)
                        return 4;
                    std::vector<std::unique_ptr<Occupied>> held;
                    std::string script = "test -e /proc/$$/fd/1 && echo own; cat <&" + std::to_string(c_shellNamed);
                    for (const int number : numbers) {
                        held.emplace_back(new Occupied(opened, number));
                        if (!held.back()->Placed())
                            return 5;
                        script += "; cat /proc/self/fd/" + std::to_string(number) + "; test -e /proc/$$/fd/" +
                                  std::to_string(number) + " && echo " + std::to_string(number);
                    }
                    std::string out;
                    std::string err;
                    RunWith(runner, {"sh", "-c", script + "; :"}, c_roomy, out, err);
                    held.clear();
                    ::close(opened);
                    say.Say(out);
                    return 0;
                },
                c_childLimit);
            ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
            // The command could see its own descriptors, and no other.
            EXPECT_EQ(result.output, "own\n");
        }
    }
}

// The command starts in "/", not in the runner's working folder (where the
// agent's lies in root's own folder); run as a user it has that user's
// environment: nothing of root's HOME, PATH or loader settings, the Oracle
// tools' variables kept.
TEST_F(HostProcessTest, CommandStartsInTheRootFolderWithTheUsersEnvironment)
{
    const std::string working = TempDir() + "/working";
    ASSERT_EQ(::mkdir(working.c_str(), 0700), 0);
    // Found first in the runner's PATH: a user's command must not be.
    const std::string rootsBin = TempDir() + "/bin";
    ASSERT_EQ(::mkdir(rootsBin.c_str(), 0755), 0);
    std::ofstream(rootsBin + "/env") << "#!/bin/sh\necho planted\n";
    ASSERT_EQ(::chmod((rootsBin + "/env").c_str(), 0755), 0);
    const std::map<std::string, std::string> runnersOwn = {
        {"HOME", "/root"},
        {"USER", "root"},
        {"LOGNAME", "root"},
        {"SHELL", "/bin/bash"},
        {"PATH", rootsBin + ":/usr/bin:/bin"},
        {"LD_LIBRARY_PATH", TempDir()},
        {"LD_BIND_NOW", "1"},
        {"ORACLE_HOME", "/u01/app/oracle/home"},
    };
    const HostUser nobody = Nobody();
    for (const Runner& runner : UsableRunners()) {
        SCOPED_TRACE(runner.what);
        const ChildResult result = RunInChild(
            [&](ChildChannel& say) {
                if (::chdir(working.c_str()) != 0)
                    return 1;
                // Only the runner's own variables, so that every line `env`
                // prints is one variable (an exported shell function spans
                // several).
                if (::clearenv() != 0)
                    return 5;
                for (const auto& variable : runnersOwn)
                    if (::setenv(variable.first.c_str(), variable.second.c_str(), 1) != 0)
                        return 2;
                std::string out;
                std::string err;
                if (RunWith(runner, {"sh", "-c", "pwd -P"}, c_roomy, out, err) != 0)
                    return 3;
                say.Say(out);
                if (!runner.asUser)
                    return 0;
                if (RunWith(runner, {"env"}, c_roomy, out, err) != 0)
                    return 4;
                say.Say(out);
                return 0;
            },
            c_childLimit);
        ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
        std::istringstream lines(result.output);
        std::string folder;
        std::getline(lines, folder);
        EXPECT_EQ(folder, "/");
        if (!runner.asUser)
            continue;
        std::map<std::string, std::string> seen;
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            EXPECT_NE(equals, std::string::npos) << line;
            if (equals != std::string::npos)
                seen[line.substr(0, equals)] = line.substr(equals + 1);
        }
        const std::map<std::string, std::string> expected = {
            {"HOME", nobody.home},
            {"USER", nobody.name},
            {"LOGNAME", nobody.name},
            {"SHELL", nobody.shell.empty() ? "/bin/sh" : nobody.shell},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"ORACLE_HOME", "/u01/app/oracle/home"},
        };
        for (const auto& variable : expected)
            EXPECT_EQ(seen[variable.first], variable.second) << variable.first;
        for (const auto& variable : seen)
            EXPECT_NE(variable.first.rfind("LD_", 0), 0u) << variable.first;
    }
}

// Run as a user, the command sees the kept list and nothing else of the
// runner's environment: the user's own names, the fixed PATH, and of the
// runner's only the Oracle tools' variables and the customised ones kept for
// them, each once (the first of a name given twice, as getenv reads it); and
// it runs with the user's own user id, group id and groups. The user's ids
// all differ, so that a check of the wrong one cannot pass.
TEST_F(HostProcessTest, RunAsUserGetsTheKeptListAndTheUsersOwnIds)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "taking another user needs a privileged process";
    const char* const c_customised = "ORA_TOOL_TRACE";
    const char* const c_customisedLoader = "LD_AUDIT";
    // clang-format off
    std::vector<std::string> runners = {
        // Root's own, and what only root should see.
        "HOME=/root", "USER=root", "LOGNAME=root", "SHELL=/bin/bash", "PATH=/root/bin:/usr/bin:/bin",
        "TMPDIR=/root/tmp", "PWD=/root", "KRB5CCNAME=FILE:/tmp/krb5cc_0", "SSH_AUTH_SOCK=/tmp/ssh-root/agent.1",
        "BASH_ENV=/root/.bashrc", "GCONV_PATH=/root/gconv", "https_proxy=http://root:password@proxy:3128",
        "LD_PRELOAD=/root/preload.so", "LD_LIBRARY_PATH=/root/lib", "SETTING_OF_ROOTS=1", "ORACLE_HOMES=/root",
        "NOEQUALS",
        // What the Oracle tools read.
        "ORACLE_HOME=/u01/app/oracle/product/19", "ORACLE_BASE=/u01/app/oracle", "ORACLE_SID=ORCL1",
        "ORACLE_UNQNAME=orcl_a", "TNS_ADMIN=/u01/tns", "SQLPATH=/opt/product/Tavcore",
        "NLS_LANG=American_America.AL32UTF8", "NLS_DATE_FORMAT=Mon DD YYYY HH24:MI:SS", "LANG=C.UTF-8",
        "LC_ALL=C", "LC_NUMERIC=C", "TZ=UTC",
        // A customised variable kept for them; one of the loader's is not.
        std::string(c_customised) + "=on", std::string(c_customisedLoader) + "=/root/audit.so",
        // A name given twice: the first counts.
        "ORACLE_SID=ORCL2", "HOME=/root/again",
    };
    const std::map<std::string, std::string> expected = {
        {"HOME", UserDatabaseOverlay::c_distinctHome}, {"USER", UserDatabaseOverlay::c_distinctUser},
        {"LOGNAME", UserDatabaseOverlay::c_distinctUser}, {"SHELL", UserEnvironment::c_defaultShell},
        {"PATH", UserEnvironment::c_userPath},
        {"ORACLE_HOME", "/u01/app/oracle/product/19"}, {"ORACLE_BASE", "/u01/app/oracle"}, {"ORACLE_SID", "ORCL1"},
        {"ORACLE_UNQNAME", "orcl_a"}, {"TNS_ADMIN", "/u01/tns"}, {"SQLPATH", "/opt/product/Tavcore"},
        {"NLS_LANG", "American_America.AL32UTF8"}, {"NLS_DATE_FORMAT", "Mon DD YYYY HH24:MI:SS"},
        {"LANG", "C.UTF-8"}, {"LC_ALL", "C"}, {"LC_NUMERIC", "C"}, {"TZ", "UTC"}, {c_customised, "on"},
    };
    const char* const c_rootsOnly[] = {"TMPDIR", "PWD", "KRB5CCNAME", "SSH_AUTH_SOCK", "BASH_ENV", "GCONV_PATH",
                                       "https_proxy", "LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT", "SETTING_OF_ROOTS",
                                       "ORACLE_HOMES", "NOEQUALS"};
    // clang-format on
    const std::string folder = TempDir();
    const std::string c_part = "\x1f";
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            std::string why;
            if (!UserDatabaseOverlay::AddDistinctUser(folder, why)) {
                say.Say(why);
                return 1;
            }
            HostUser user;
            if (!HostUsers::ByName(UserDatabaseOverlay::c_distinctUser, user))
                return 2;
            UserEnvironment::Keep(c_customised);
            UserEnvironment::Keep(c_customisedLoader);
            UserEnvironment::Keep("HOME");
            // The runner's environment exactly as listed, duplicates and all.
            std::vector<char*> entries;
            for (std::string& entry : runners)
                entries.push_back(&entry[0]);
            entries.push_back(nullptr);
            environ = entries.data();
            for (const std::vector<std::string>& argv :
                 std::vector<std::vector<std::string>>{{"env"}, {"id", "-u"}, {"id", "-g"}, {"id", "-G"}}) {
                std::string out;
                std::string err;
                const int rc = HostProcess::RunAsUser(argv, user, c_roomy, out, err);
                say.Say(rc == 0 ? out + c_part : "rc " + std::to_string(rc) + " " + err + c_part);
            }
            return 0;
        },
        c_childLimit);
    ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
    std::vector<std::string> parts;
    std::istringstream all(result.output);
    for (std::string part; std::getline(all, part, c_part[0]);)
        parts.push_back(part);
    ASSERT_EQ(parts.size(), 4u) << result.output;

    std::map<std::string, std::string> seen;
    std::istringstream lines(parts[0]);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        EXPECT_TRUE(seen.emplace(line.substr(0, equals), line.substr(equals + 1)).second)
            << "given twice: " << line.substr(0, equals);
    }
    for (const char* name : c_rootsOnly)
        EXPECT_EQ(seen.count(name), 0u) << name;
    for (const auto& variable : expected) {
        ASSERT_EQ(seen.count(variable.first), 1u) << variable.first;
        EXPECT_EQ(seen[variable.first], variable.second) << variable.first;
    }
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(parts[1], std::to_string(UserDatabaseOverlay::c_distinctUid) + "\n");
    EXPECT_EQ(parts[2], std::to_string(UserDatabaseOverlay::c_distinctGid) + "\n");
    std::istringstream listed(parts[3]);
    std::multiset<unsigned> groups;
    for (unsigned id = 0; listed >> id;)
        groups.insert(id);
    EXPECT_EQ(groups, (std::multiset<unsigned>{UserDatabaseOverlay::c_distinctGid,
                                               UserDatabaseOverlay::c_distinctSupplementaryGid}))
        << parts[3];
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
            // command runs and the runner waits for it, then lets the command
            // go on. Squeezed before its wait, the runner fails elsewhere: a
            // sanitizer's first check of a call needs a descriptor.
            const pid_t runner = ::getpid();
            struct rlimit usual;
            if (::getrlimit(RLIMIT_NOFILE, &usual) != 0)
                return 4;
            ChildProcess squeezer([&](ChildChannel& tell) {
                std::ifstream readyIn(ready);
                std::string commandPid;
                if (!std::getline(readyIn, commandPid))
                    return 1;
                if (!PollUntil([runner] { return BlockedInPoll(runner); }, std::chrono::seconds(5))) {
                    std::ofstream(go) << "go\n";
                    return 3;
                }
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

// A thread that acts as another user starts no program, plain or as a user:
// exec would give the program the process's own identity, root's and every
// capability, not the rights the thread was lent. The same run starts once
// the thread has its own identity back.
TEST_F(HostProcessTest, NothingStartsWhileTheThreadActsAsAnotherUser)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "acting as another user needs a privileged process";
    for (const Runner& runner : c_runners) {
        SCOPED_TRACE(runner.what);
        const std::string marker = TempDir() + "/started-" + (runner.asUser ? "as-user" : "plain");
        // The user may make the marker only where the test lets it through.
        ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
        const std::string folder = TempDir() + "/open-" + (runner.asUser ? "as-user" : "plain");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        const std::vector<std::string> touch{"touch", folder + "/made"};
        std::string out = "stale";
        std::string err;
        {
            ActAsUser acting;
            std::string refusal;
            ASSERT_TRUE(acting.Take(TestOracleUser::Name(), refusal)) << refusal;
            ASSERT_TRUE(ActAsUser::Acting());
            EXPECT_EQ(RunWith(runner, {"touch", marker}, c_roomy, out, err), HostProcess::c_notRun);
            EXPECT_EQ(err, HostProcess::c_actingAsUser);
            EXPECT_EQ(out, "");
            EXPECT_EQ(RunWith(runner, touch, c_roomy, out, err), HostProcess::c_notRun);
        }
        EXPECT_FALSE(ActAsUser::Acting());
        EXPECT_FALSE(CXqFile::Exists(marker));
        EXPECT_FALSE(CXqFile::Exists(folder + "/made"));
        EXPECT_EQ(RunWith(runner, touch, c_roomy, out, err), 0) << err;
        EXPECT_TRUE(CXqFile::Exists(folder + "/made"));
    }
}

// A thread that waits until the exec ends it.
void* WaitForExec(void*)
{
    for (;;)
        ::pause();
    return nullptr;
}

// In a forked child: a second thread, as a sanitizer's runtime starts one.
void StartSecondThread()
{
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, WaitForExec, nullptr) != 0)
        ::_exit(HostProcess::c_cannotStart - 1);
}

// No capability of the runner's reaches the command: not one that a
// launcher handed down as inheritable or ambient (a program of the host with
// matching file capabilities would take it up), nor, with the change of user
// told to keep them, the rest; also when the started child has a second
// thread, which must neither keep them for the command nor stop it.
TEST_F(HostProcessTest, RunAsUserHoldsNoCapability)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "taking another user needs a privileged process";
    const uint64_t c_handedDown = uint64_t(1) << CAP_SYS_PTRACE;
    const struct {
        const char* what;
        bool keepAcrossUserChange;
        bool secondThread;
    } cases[] = {
        {"inheritable and ambient", false, false},
        {"kept across the change of user", true, false},
        {"inheritable and ambient, a second thread", false, true},
        {"kept across the change of user, a second thread", true, true},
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
                // Only the runner's child forks after this, in this process.
                if (c.secondThread && ::pthread_atfork(nullptr, nullptr, StartSecondThread) != 0)
                    return 4;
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
