/*
 * Sends the simulation's debug lines to a descriptor, each stamped with its UTC time to the
 * millisecond and written by one write loop. Use wraps the descriptor in a TimedLines buffer and
 * an ostream over it. Start writes a heading naming the job, scenario and process, then hands that
 * stream to the simulation. The destructor takes the stream back and flushes it. Before Use, Start
 * does nothing.
 */
#include "tools/demo/DemoLog.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <streambuf>

#include "common/ShownText.h"
#include "sim/Simulation.h"

namespace demoagent {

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
    // strftime fills 19 characters; a tv_nsec of 123456789 then adds ".123Z".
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
    // No put area is ever set, so every character arrives here: the time leads a line's first
    // character, and a newline sends the line.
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
    // Retries a write that an interrupt cut short. The line is cleared even when only part of it
    // went out, so a failed line is dropped, not retried.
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

void DebugLog::Use(FileDescriptor fd, const std::string& path)
{
    m_fd = std::move(fd);
    m_lines.reset(new TimedLines(m_fd.Get()));
    m_out.reset(new std::ostream(m_lines.get()));
    m_path = path;
}

void DebugLog::Start(const std::string& scenario, const std::string& job)
{
    if (!m_out)
        return;
    *m_out << "== job " << ShownText::Of(job).str() << " of " << ShownText::Of(scenario).str() << ", process "
           << ::getpid() << " ==" << std::endl;
    sim::Simulation::Get().SetLogStream(m_out.get());
}

// The simulation is detached before the members are destroyed, so it never writes to a freed
// stream.
DebugLog::~DebugLog()
{
    if (m_out) {
        sim::Simulation::Get().SetLogStream(nullptr);
        m_out->flush();
    }
}

}  // namespace demoagent
