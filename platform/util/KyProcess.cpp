/*
 * Runs a command without a shell. The command line is split into words, and the first word is
 * spawned through PATH with stdin from /dev/null and stdout and stderr on pipes. Both pipes are
 * drained with poll until they close or the time-out passes, and a drain cut short kills the
 * child. The child is then reaped and its status becomes an exit code: 128 plus a signal, 127 for
 * a program that could not start, or -1.
 */
#include "util/KyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "util/CommandLineToArgv.h"

extern char** environ;

namespace {

// The shell's code for a command it cannot run; answered for ENOENT, EACCES and ENOEXEC from the
// spawn.
const int c_cannotStart = 127;

std::vector<std::string> Words(const std::string& command)
{
    int count = 0;
    // The words are copied into strings before the array is freed with std::free; a null array
    // yields no words.
    char** words = CommandLineToArgv(command.c_str(), &count, " \t");
    std::vector<std::string> argv;
    for (int i = 0; words && i < count; ++i)
        argv.push_back(words[i]);
    std::free(words);
    return argv;
}

// Reads both pipes until the command closes them; false when the time-out
// passed or the pipes could no longer be watched.
bool Collect(int outFd, int errFd, std::string& output, std::string& error, int timeoutSeconds)
{
    // Real time on purpose: a child process does not run on the virtual test clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* into[2] = {&output, &error};
    // With merged output errFd is -1, so only one pipe counts as open and poll skips the negative
    // descriptor.
    int open = errFd >= 0 ? 2 : 1;
    while (open > 0) {
        // -1 lets poll wait without limit when there is no time-out.
        int wait = -1;
        if (timeoutSeconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // For example, 1500 ms left gives a poll of at most 1.5 seconds; the deadline is
            // checked again every round.
            wait = static_cast<int>(left.count());
        }
        const int ready = ::poll(fds, 2, wait);  // a closed pipe's negative descriptor is skipped
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                into[i]->append(chunk, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

int KyProcess::system(const std::string& command, std::string& output, std::string& error, int timeoutSeconds,
                      bool mergeErrorIntoOutput)
{
    output.clear();
    error.clear();
    const std::vector<std::string> words = Words(command);
    // An empty command, or one whose first word is empty, spawns nothing.
    if (words.empty() || words[0].empty())
        return -1;
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child except where they are dup2'd onto its
    // standard descriptors.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return -1;
    if (!mergeErrorIntoOutput && ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, mergeErrorIntoOutput ? outPipe[1] : errPipe[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent closes its write ends, leaving the child as their only holder, so the pipes reach
    // end of file when it closes them or exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    if (errPipe[1] >= 0)
        ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        if (errPipe[0] >= 0)
            ::close(errPipe[0]);
        // Spawn errors that mean the program cannot be found or run give 127; any other spawn
        // failure gives -1.
        return spawned == ENOENT || spawned == EACCES || spawned == ENOEXEC ? c_cannotStart : -1;
    }
    const bool whole = Collect(outPipe[0], errPipe[0], output, error, timeoutSeconds);
    ::close(outPipe[0]);
    if (errPipe[0] >= 0)
        ::close(errPipe[0]);
    // A collection cut short, by time-out or a poll failure, kills the child so that waitpid below
    // does not hang on it.
    if (!whole)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // For example, a child killed by SIGKILL (9) after a time-out answers 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
