/*
 * Puts a named pipe in front of a child process that announces itself and then blocks in its
 * write-only open until some reader opens the pipe. Whether it is still blocked is read from the
 * child's current system call in /proc. ReleaseNow opens the pipe as a reader and confirms the
 * child then reported and exited cleanly. When mkfifo fails, no child is started and every query
 * answers false.
 */
#include "tests/support/WaitingFifoWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/support/WaitUntil.h"

namespace {

const std::chrono::milliseconds c_writerLimit{10000};
const std::chrono::milliseconds c_waitLimit{5000};
const char* const c_opening = "opening\n";
const char* const c_released = "released\n";

// The first field of /proc/<pid>/syscall is the number of the call the process is blocked in; an
// unreadable file leaves -1, which answers false. Both the open and the openat numbers count, the
// former only where the platform defines it.
bool InOpen(pid_t pid)
{
    long number = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> number;
#ifdef SYS_open
    if (number == SYS_open)
        return true;
#endif
    return number == SYS_openat;
}

}  // namespace

WaitingFifoWriter::WaitingFifoWriter(const std::string& path) : m_path(path)
{
    if (::mkfifo(path.c_str(), 0600) != 0)
        return;
    m_writer.reset(new ChildProcess(
        [path](ChildChannel& say) {
            say.Say(c_opening);
            // Blocks until a reader opens the pipe; only after that returns is the release
            // announced.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return 1;
            say.Say(c_released);
            ::close(fd);
            return 0;
        },
        c_writerLimit));
}

bool WaitingFifoWriter::WaitUntilWaiting()
{
    if (!m_writer || !m_writer->WaitFor(c_opening, c_waitLimit))
        return false;
    // Nothing tells when the child has entered its open: look until it has.
    const pid_t writer = m_writer->Pid();
    return PollUntil([writer] { return InOpen(writer); }, c_waitLimit);
}

bool WaitingFifoWriter::StillWaiting() const { return m_writer && InOpen(m_writer->Pid()); }

bool WaitingFifoWriter::ReleaseNow()
{
    if (!m_writer || !StillWaiting())
        return false;
    // A nonblocking read-only open of a pipe succeeds with no writer present, and it is what frees
    // the writer's open. The descriptor stays open until the writer has reported, so the release
    // comes from this open.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool released = m_writer->WaitFor(c_released, c_waitLimit);
    ::close(fd);
    return released && m_writer->Wait().Succeeded();
}
