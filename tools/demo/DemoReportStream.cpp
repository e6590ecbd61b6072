/*
 * Buffers what std::cout writes in a fixed array and sends it straight to the descriptor with
 * write, keeping the errno of the first failed write for Error. overflow, xsputn and sync all
 * empty the buffer through Drain, which resets it whether or not the bytes went out; once an error
 * is kept, later drains write nothing. ReportOnStdout swaps std::cout's buffer for one such stream
 * and puts the old one back after a flush.
 */
#include "tools/demo/DemoReportStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace demoagent {

// isatty answers 1 only for a terminal, and only then does a newline empty the buffer at once.
ReportStream::ReportStream(int fd) : m_fd(fd), m_byLine(::isatty(fd) == 1) { setp(m_buffer, m_buffer + c_bufferSize); }

ReportStream::~ReportStream() { Drain(); }

bool ReportStream::Drain()
{
    const char* next = pbase();
    // The loop ends at the first failure and keeps that errno; a write of zero bytes counts as
    // EIO, so the loop cannot spin on it.
    while (m_error == 0 && next < pptr()) {
        const ssize_t written = ::write(m_fd, next, static_cast<size_t>(pptr() - next));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            m_error = errno;
        else if (written == 0)
            m_error = EIO;
        else
            next += written;
    }
    // What could not be written is dropped, as the C library's stream does.
    setp(m_buffer, m_buffer + c_bufferSize);
    return m_error == 0;
}

ReportStream::int_type ReportStream::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    // With eof, overflow only drains; otherwise the character goes into the freshly reset buffer,
    // which has room for it.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        if (m_byLine && traits_type::to_char_type(c) == '\n' && !Drain())
            return traits_type::eof();
    }
    return traits_type::not_eof(c);
}

std::streamsize ReportStream::xsputn(const char* text, std::streamsize count)
{
    const std::streamsize put = std::streambuf::xsputn(text, count);
    // A terminal shows each line as it is made, as the C library's stream.
    if (m_byLine && put > 0 && std::memchr(text, '\n', static_cast<size_t>(put)) != nullptr)
        Drain();
    return put;
}

int ReportStream::sync() { return Drain() ? 0 : -1; }

// m_stream is declared before m_before, so it exists before std::cout is pointed at it.
ReportOnStdout::ReportOnStdout() : m_stream(STDOUT_FILENO), m_before(std::cout.rdbuf(&m_stream)) {}

ReportOnStdout::~ReportOnStdout()
{
    // Flushed while m_stream still lives, so the buffered bytes reach the descriptor and any
    // failure is kept before the old buffer returns.
    std::cout.flush();
    std::cout.rdbuf(m_before);
}

}  // namespace demoagent
