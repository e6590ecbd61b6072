#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/FileDescriptor.h"

namespace demoagent {

class TimedLines;

// The jobs' debug lines, appended to a file of the kept folder.
class DebugLog {
public:
    DebugLog();
    ~DebugLog();
    // Appends to the log `fd` holds, which `path` names as shown.
    void Use(FileDescriptor fd, const std::string& path);
    // Marks the start of a job's lines, then sends the debug lines here.
    void Start(const std::string& scenario, const std::string& job);
    // The log's name as shown.
    const std::string& Path() const { return m_path; }

private:
    FileDescriptor m_fd;
    std::unique_ptr<TimedLines> m_lines;
    std::unique_ptr<std::ostream> m_out;
    std::string m_path;
};

}  // namespace demoagent
