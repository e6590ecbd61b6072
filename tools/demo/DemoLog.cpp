#include "tools/demo/DemoLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <streambuf>

#include "common/ShownText.h"
#include "common/files/PathWalk.h"
#include "sim/Simulation.h"
#include "tools/demo/DemoHome.h"

namespace demorun {

namespace {

const long c_nsPerMs = 1000000;

// The time of a line of the debug log, to the millisecond (UTC).
std::string LogTime()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc {};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03ldZ", now.tv_nsec / c_nsPerMs);
    return text;
}

}  // namespace

// Writes whole lines to a descriptor, each led by its time: a line of one
// run stays whole beside another run's appending to the same file.
class TimedLines : public std::streambuf {
public:
    explicit TimedLines(int fd) : m_fd(fd) {}
    ~TimedLines() override { Flush(); }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return 0;
        if (m_line.empty())
            m_line = LogTime() + " ";
        m_line += static_cast<char>(c);
        if (c == '\n' && !Flush())
            return traits_type::eof();
        return c;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush()
    {
        size_t done = 0;
        while (done < m_line.size()) {
            const ssize_t put = ::write(m_fd, m_line.data() + done, m_line.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        const bool whole = done == m_line.size();
        m_line.clear();
        return whole;
    }

    int m_fd;
    std::string m_line;
};

DebugLog::DebugLog() = default;

std::string DebugLog::Open(int homeFd, const std::string& home)
{
    const std::string path = ShownText::Of(home + c_debugLogFile).str();
    const char* name = c_debugLogFile + 1;
    FileDescriptor fd(
        ::openat(homeFd, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, c_logMode));
    if (fd.IsOpen()) {
        // Made here: whatever the umask took, the file is the owner's alone.
        ::fchmod(fd.Get(), c_logMode);
    } else if (errno == EEXIST) {
        std::string refusal;
        fd = PathWalk::OpenAt(
            homeFd, name, O_WRONLY | O_APPEND,
            [](const struct stat& info, std::string& why) {
                if (!S_ISREG(info.st_mode))
                    why = "not a regular file";
                else if (info.st_uid != ::geteuid())
                    why = "belongs to user id " + std::to_string(info.st_uid) + ", not to this user";
                else if (info.st_nlink != 1)
                    why = "has another name (a hard link)";
                return why.empty();
            },
            refusal);
        if (!fd.IsOpen())
            return path + ": " + ShownText::Of(refusal).str();
    } else {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    m_fd = std::move(fd);
    m_lines.reset(new TimedLines(m_fd.Get()));
    m_out.reset(new std::ostream(m_lines.get()));
    m_path = path;
    return std::string();
}

void DebugLog::Start(const std::string& scenario, const std::string& job)
{
    if (!m_out)
        return;
    *m_out << "== job " << ShownText::Of(job).str() << " of " << ShownText::Of(scenario).str() << ", process "
           << ::getpid() << " ==" << std::endl;
    sim::Simulation::Get().SetLogStream(m_out.get());
}

DebugLog::~DebugLog()
{
    if (m_out) {
        sim::Simulation::Get().SetLogStream(nullptr);
        m_out->flush();
    }
}

}  // namespace demorun
