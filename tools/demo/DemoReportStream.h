#pragma once

#include <streambuf>

// The job's report on stdout, written through the descriptor itself, so that
// a write that fails (a full device) keeps its reason until the report is
// judged: the C library's stream keeps only that one failed.
namespace demoagent {

class ReportStream : public std::streambuf {
public:
    // Writes to `fd`, a line at a time when it is a terminal.
    explicit ReportStream(int fd);
    ~ReportStream() override;
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;

    // The error of the first write that failed; 0 when none did.
    int Error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    // Writes what the buffer holds; false once a write failed.
    bool Drain();

    static constexpr size_t c_bufferSize = 4096;
    int m_fd;
    bool m_byLine;
    int m_error = 0;
    char m_buffer[c_bufferSize];
};

// Points std::cout at a ReportStream on stdout while it lives, and back at
// what it wrote to before, flushed, when it goes.
class ReportOnStdout {
public:
    ReportOnStdout();
    ~ReportOnStdout();
    ReportOnStdout(const ReportOnStdout&) = delete;
    ReportOnStdout& operator=(const ReportOnStdout&) = delete;
    int Error() const { return m_stream.Error(); }

private:
    ReportStream m_stream;
    std::streambuf* m_before;
};

}  // namespace demoagent
