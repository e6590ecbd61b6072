#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

// A pipe under a name, with a second process waiting in its open for writing
// until some reader opens the pipe: a test learns whether the code it runs
// opened the pipe, which releases the writer, or only looked at it.
class WaitingFifoWriter {
public:
    // Makes the pipe `path` and starts the writer.
    explicit WaitingFifoWriter(const std::string& path);

    // True once the writer waits in its open (false when it never got there).
    bool WaitUntilWaiting();
    // True while the writer still waits in its open: nothing has opened the
    // pipe for reading since it got there.
    bool StillWaiting() const;
    // Opens the pipe for reading, as a reader would, and tells whether that
    // released the writer: proof that it had been waiting until then.
    bool ReleaseNow();

private:
    std::string m_path;
    std::unique_ptr<ChildProcess> m_writer;
};
