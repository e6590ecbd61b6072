#include "host/HostProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/ActAsUser.h"
#include "host/HostEnv.h"
#include "host/HostUsers.h"
#include "host/ThreadCapabilities.h"
#include "host/UserEnvironment.h"

namespace {

const int c_signalBase = 128;
const int64_t c_msPerSecond = 1000;
const unsigned c_firstToClose = 3;
const unsigned c_lastDescriptor = ~0u;
// While the exit of a command that closed its output is waited for without a
// process descriptor (an older kernel).
const int c_exitCheckMs = 10;
const size_t c_chunkBytes = 4096;

const char* const c_noCommand = "no command to run";
const char* const c_noLimits = "the run has no limits";
const char* const c_noProcess = "cannot start a process";
const char* const c_unwatched = "cannot watch the command's output";

// Where the command starts: a folder every user may pass, and none of the
// runner's (the agent's working folder lies inside root's own).
const char* const c_startFolder = "/";

// The clock the core's waits follow, unless a program run would not keep
// time on it (a virtual clock moves only as the code waits): the host's then.
HostEnv& Clock()
{
    HostEnv& current = HostEnv::Current();
    return current.TimesPrograms() ? current : HostEnv::Host();
}

// Who the command runs as: ids and groups worked out before the fork, as its
// environment is, since the database lookups and allocations are not safe
// between fork and exec.
struct Credentials {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The name of a "NAME=value" entry; the whole entry when it holds no "=".
std::string VariableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// `variables` with each of `given` in place of the one of its name.
std::vector<std::string> WithGiven(const std::vector<std::string>& variables, const HostProcess::Variables& given)
{
    std::vector<std::string> names;
    for (const std::string& entry : given)
        names.push_back(VariableName(entry));
    std::vector<std::string> result;
    for (const std::string& entry : variables)
        if (std::find(names.begin(), names.end(), VariableName(entry)) == names.end())
            result.push_back(entry);
    result.insert(result.end(), given.begin(), given.end());
    return result;
}

// Pointers to the entries, ending in a null: an environment to exec with.
std::vector<char*> EnvironmentOf(std::vector<std::string>& variables)
{
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(&variable[0]);
    environment.push_back(nullptr);
    return environment;
}

// Whether every one of the real, effective and saved user ids (or group ids)
// is `id`. Each raw call is named as written, so that a check of the calls
// made by number reads which one it is.
bool AllIdsAre(bool groups, unsigned id)
{
    unsigned real = 0;
    unsigned effective = 0;
    unsigned saved = 0;
    const long read = groups ? ::syscall(SYS_getresgid, &real, &effective, &saved)
                             : ::syscall(SYS_getresuid, &real, &effective, &saved);
    return read == 0 && real == id && effective == id && saved == id;
}

// In the child: takes the groups first, then the group id, then the user id,
// drops every capability (one a launcher kept across a change of user, or an
// inheritable one a program of the host could take up), and checks that
// nothing of root's can come back. All through the raw calls, which change
// the calling thread alone, as the capability calls do: the C library's
// wrappers make every thread of the process change too, and abort the child
// when another thread (a sanitizer's, left there by the fork) does not
// change alike. Only this thread goes on to exec, which ends the others.
bool BecomeUser(const Credentials& as)
{
    const unsigned root = 0;
    if (::syscall(SYS_setgroups, as.groups.size(), as.groups.data()) != 0 ||
        ::syscall(SYS_setresgid, as.gid, as.gid, as.gid) != 0 || ::syscall(SYS_setresuid, as.uid, as.uid, as.uid) != 0)
        return false;
    ThreadCapabilities::Sets now;
    if (!ThreadCapabilities::Write(ThreadCapabilities::Sets()) || !ThreadCapabilities::Read(now) ||
        !ThreadCapabilities::Empty(now))
        return false;
    return ::syscall(SYS_setuid, root) != 0 && ::syscall(SYS_setgid, root) != 0 && AllIdsAre(false, as.uid) &&
           AllIdsAre(true, as.gid);
}

// In the child: every descriptor above the standard streams. A loop up to
// the descriptor limit where the kernel has no close_range.
void CloseTheRest()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, c_firstToClose, c_lastDescriptor, 0) == 0)
        return;
#endif
    struct rlimit limit;
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : static_cast<rlim_t>(c_lastDescriptor >> 1);
    for (rlim_t fd = c_firstToClose; fd < last; ++fd)
        ::close(static_cast<int>(fd));
}

// In the child, between fork and exec: `fd` becomes `target` and stays open
// across exec. dup2 onto itself keeps the close-on-exec flag, so that case
// clears it instead.
void MoveTo(int fd, int target)
{
    if (fd == target)
        ::fcntl(fd, F_SETFD, 0);
    else
        ::dup2(fd, target);
}

// In the child: everything up to exec. Answers only when the command cannot
// be started as asked.
void StartCommand(char* const* args, int out, int err, const Credentials* as, char** environment)
{
    // A session of its own: no controlling terminal of the runner's to open
    // or push keystrokes into, and a process group that ends with it.
    if (::setsid() < 0)
        return;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0)
        return;
    MoveTo(devNull, STDIN_FILENO);
    MoveTo(out, STDOUT_FILENO);
    MoveTo(err, STDERR_FILENO);
    CloseTheRest();
    if (::chdir(c_startFolder) != 0)
        return;
    if (as && !BecomeUser(*as))
        return;
    // execvp searches the PATH of `environ`: the user's own from here on.
    if (environment)
        environ = environment;
    ::execvp(args[0], args);
}

void CloseBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) {
            ::close(fds[i]);
            fds[i] = -1;
        }
}

int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

int Fail(std::string& error, const char* why)
{
    error = why;
    return HostProcess::c_notRun;
}

// How a run that was let end ended.
int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return c_signalBase + WTERMSIG(status);
    return HostProcess::c_notRun;
}

// `environment`: "NAME=value" entries ending in a null; null for the
// process's own.
int Start(const std::vector<std::string>& argv, const HostProcess::Limits& limits, std::string& output,
          std::string& error, bool mergeErrorIntoOutput, const Credentials* as, char** environment)
{
    output.clear();
    // The program would start with the process's own identity, root's, not
    // with the rights the thread was lent.
    if (ActAsUser::Acting())
        return Fail(error, HostProcess::c_actingAsUser);
    if (argv.empty() || argv[0].empty())
        return Fail(error, c_noCommand);
    if (limits.seconds <= 0 || limits.outputBytes == 0)
        return Fail(error, c_noLimits);

    // Built before fork: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return Fail(error, c_noProcess);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        CloseBoth(outPipe);
        return Fail(error, c_noProcess);
    }

    HostEnv& clock = Clock();
    const int64_t deadline = clock.NowMs() + int64_t(limits.seconds) * c_msPerSecond;
    const pid_t pid = ::fork();
    if (pid < 0) {
        CloseBoth(outPipe);
        CloseBoth(errPipe);
        return Fail(error, c_noProcess);
    }
    if (pid == 0) {
        StartCommand(args.data(), outPipe[1], mergeErrorIntoOutput ? outPipe[1] : errPipe[1], as, environment);
        ::_exit(HostProcess::c_cannotStart);
    }

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The exit is watched with the output: a command that closed its output
    // and went on running must not hold the runner beyond its time.
    const int exitFd = OpenProcessDescriptor(pid);
    enum { eOut, eErr, eExit, eWatched };
    struct pollfd fds[eWatched] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {exitFd, POLLIN, 0}};
    std::string collected[2];
    const char* failed = nullptr;
    bool exited = false;
    bool reaped = false;
    int status = 0;
    char chunk[c_chunkBytes];
    while (!failed && (fds[eOut].fd >= 0 || fds[eErr].fd >= 0 || !exited)) {
        const int64_t left = deadline - clock.NowMs();
        if (left <= 0) {
            failed = HostProcess::c_timedOut;
            break;
        }
        const bool pipesOpen = fds[eOut].fd >= 0 || fds[eErr].fd >= 0;
        if (!pipesOpen && exitFd < 0) {
            // No process descriptor to tell the exit: look now and then.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                exited = reaped = true;
                break;
            }
            if (done < 0 && errno != EINTR) {
                failed = c_unwatched;
                break;
            }
            clock.Poll(nullptr, 0, left < c_exitCheckMs ? left : c_exitCheckMs);
            continue;
        }
        const int ready = clock.Poll(fds, eWatched, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            failed = c_unwatched;
            break;
        }
        if (fds[eExit].fd >= 0 && fds[eExit].revents) {
            exited = true;
            fds[eExit].fd = -1;
        }
        for (int i = eOut; i <= eErr; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof(chunk));
            if (got > 0) {
                if (collected[i].size() + static_cast<size_t>(got) > limits.outputBytes) {
                    failed = HostProcess::c_outputTooLong;
                    break;
                }
                collected[i].append(chunk, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // The command's group goes whole: what it started in the background
    // would otherwise go on, with the runner's pipe or without. The command
    // itself too, should it not have made its group yet.
    if (failed) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    for (int i = eOut; i <= eErr; ++i)
        if (fds[i].fd >= 0)
            ::close(fds[i].fd);
    if (exitFd >= 0)
        ::close(exitFd);
    // Ended, or killed: the wait is short either way.
    if (!reaped) {
        pid_t done;
        while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        reaped = done == pid;
    }
    output.swap(collected[eOut]);
    error.swap(collected[eErr]);
    if (failed)
        return Fail(error, failed);
    if (!reaped)
        return Fail(error, c_unwatched);
    return ExitCode(status);
}

}  // namespace

int HostProcess::Run(const std::vector<std::string>& argv, const Limits& limits, std::string& output,
                     std::string& error, bool mergeErrorIntoOutput, const Variables& given)
{
    if (given.empty())
        return Start(argv, limits, output, error, mergeErrorIntoOutput, nullptr, nullptr);
    std::vector<std::string> own;
    for (char** entry = environ; entry && *entry; ++entry)
        own.push_back(*entry);
    std::vector<std::string> variables = WithGiven(own, given);
    std::vector<char*> environment = EnvironmentOf(variables);
    return Start(argv, limits, output, error, mergeErrorIntoOutput, nullptr, environment.data());
}

int HostProcess::RunAsUser(const std::vector<std::string>& argv, const HostUser& user, const Limits& limits,
                           std::string& output, std::string& error, const Variables& given)
{
    std::vector<uint32_t> groups;
    if (!HostUsers::LendableGroups(user, groups, error)) {
        output.clear();
        return c_notRun;
    }
    Credentials as{static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid), {}};
    as.groups.assign(groups.begin(), groups.end());
    std::vector<std::string> variables = WithGiven(UserEnvironment::Of(user), given);
    std::vector<char*> environment = EnvironmentOf(variables);
    return Start(argv, limits, output, error, false, &as, environment.data());
}
