#include "common/host/HostProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/host/HostUsers.h"

namespace {

const int c_cannotStart = 127;
const int c_signalBase = 128;
const int64_t c_msPerSecond = 1000;

// Real time on purpose: a child process does not run on a test's virtual clock.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Who the command runs as: ids and groups worked out before the fork, since
// the database lookups are not safe between fork and exec.
struct Credentials {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// In the child: takes the groups first, then the group id, then the user id
// (after which no other can be taken), and checks that root cannot come back.
bool BecomeUser(const Credentials& as)
{
    if (::setgroups(as.groups.size(), as.groups.data()) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0)
        return false;
    return as.uid == 0 || (::setuid(0) != 0 && ::geteuid() == as.uid && ::getegid() == as.gid);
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

void CloseBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) {
            ::close(fds[i]);
            fds[i] = -1;
        }
}

int Start(const std::vector<std::string>& argv, std::string& output, std::string& error, int timeoutSeconds,
          bool mergeErrorIntoOutput, const Credentials* as)
{
    if (argv.empty() || argv[0].empty())
        return -1;

    // Built before fork: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return -1;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        CloseBoth(outPipe);
        return -1;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        CloseBoth(outPipe);
        CloseBoth(errPipe);
        return -1;
    }
    if (pid == 0) {
        if (as && !BecomeUser(*as))
            ::_exit(c_cannotStart);
        // Close-on-exec: only the copy on standard input reaches the command.
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0)
            MoveTo(devNull, STDIN_FILENO);
        MoveTo(outPipe[1], STDOUT_FILENO);
        MoveTo(mergeErrorIntoOutput ? outPipe[1] : errPipe[1], STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(c_cannotStart);
    }

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string out;
    std::string err;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool timedOut = false;
    bool pollFailed = false;
    const int64_t deadline = timeoutSeconds > 0 ? NowMs() + int64_t(timeoutSeconds) * c_msPerSecond : 0;
    char chunk[4096];
    while (open > 0) {
        int waitMs = -1;
        if (deadline) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            waitMs = static_cast<int>(left);
        }
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            pollFailed = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof(chunk));
            if (got > 0) {
                (i == 0 ? out : err).append(chunk, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Without its output watched the command could run on for ever: it goes
    // like one that outlived its time.
    if (timedOut || pollFailed)
        ::kill(pid, SIGKILL);
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0)
            ::close(fds[i].fd);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    output = out;
    error = err;
    if (pollFailed)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return c_signalBase + WTERMSIG(status);
    return -1;
}

}  // namespace

int HostProcess::Run(const std::vector<std::string>& argv, std::string& output, std::string& error, int timeoutSeconds,
                     bool mergeErrorIntoOutput)
{
    return Start(argv, output, error, timeoutSeconds, mergeErrorIntoOutput, nullptr);
}

int HostProcess::RunAsUser(const std::vector<std::string>& argv, const HostUser& user, std::string& output,
                           std::string& error, int timeoutSeconds)
{
    std::vector<uint32_t> groups;
    if (!HostUsers::GroupsOf(user, groups))
        return -1;
    Credentials as{static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid), {}};
    as.groups.assign(groups.begin(), groups.end());
    return Start(argv, output, error, timeoutSeconds, false, &as);
}
