#pragma once

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>

#include "common/host/FileDescriptor.h"

namespace demorun {

class TimedLines;

// The jobs' debug lines, appended to a file of the kept folder.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    // Opens the log in the held home `homeFd`, which `home` names: made
    // owner-only, or an existing regular file of this user with no other
    // name, never through a link, and judged before it is opened, so that a
    // FIFO or a device under the name is refused, not waited on. Answers what
    // was wrong, or an empty text.
    std::string Open(int homeFd, const std::string& home);
    // Marks the start of a job's lines, then sends the debug lines here.
    void Start(const std::string& scenario, const std::string& job);
    // The log's name as shown.
    const std::string& Path() const { return m_path; }

private:
    static const mode_t c_logMode = 0600;
    FileDescriptor m_fd;
    std::unique_ptr<TimedLines> m_lines;
    std::unique_ptr<std::ostream> m_out;
    std::string m_path;
};

}  // namespace demorun
