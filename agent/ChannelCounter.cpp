#include "agent/ChannelCounter.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "event/EvEvent.h"
#include "info/KyPaths.h"
#include "util/CXqFile.h"
#include "util/KyNamedSemaphore.h"

const char* const ChannelCounter::c_semaphoreName = "KyOraChannelInfo";

namespace {

const size_t c_pathSize = 1024;
const int c_failedNumber = 1;
const char* const c_fileFormat = "%sky_channel_info%lld";

// Reads or writes all `size` bytes at offset 0, retrying short transfers;
// answers the bytes moved (less than size at the end of the file or on error).
ssize_t ReadAt(int fd, void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteAt(int fd, const void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ChannelCounter::ChannelCounter(long long jobId, EvEvent& event, const char* tag)
    : m_jobId(jobId), m_event(event), m_tag(tag)
{}

int ChannelCounter::FileName(char* buffer, size_t size) const
{
    char temp[c_pathSize] = {};
    if (!buffer || size == 0 || GetTrelvanBaseTempPath(temp, sizeof temp) != 0) {
        m_event.Debug(m_tag, "GetTrelvanBaseTempPath() failed ");
        return -1;
    }
    const int length = snprintf(buffer, size, c_fileFormat, temp, m_jobId);
    return length < 0 || static_cast<size_t>(length) >= size ? -1 : 0;
}

int ChannelCounter::Next()
{
    char path[c_pathSize];
    if (FileName(path, sizeof path) != 0) {
        m_event.Debug(m_tag, "Failed to get channel parameter file info.");
        return c_failedNumber;
    }
    KyNamedSemaphore semaphore(c_semaphoreName);
    if (!semaphore.lock()) {
        m_event.Error(m_tag, "Failed to take the semaphore %s", c_semaphoreName);
        return c_failedNumber;
    }
    const int number = CountUnderLock(path);
    semaphore.unlock();
    return number;
}

int ChannelCounter::CountUnderLock(const char* path)
{
    // Opened in place and never through a link: others on the host can reach
    // the temporary directory, and emptying the file before the write would
    // let a failed write restart the count at 1 for every later channel.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_event.Debug(m_tag, "Failed to create channel parameter file");
        return c_failedNumber;
    }
    int32_t previous = 0;
    const ssize_t got = ReadAt(fd, &previous, sizeof previous);
    int result = c_failedNumber;
    if (got < 0) {
        m_event.Debug(m_tag, "Failed to read from  channel parameter file");
    } else {
        // A count the next number cannot follow is as good as none.
        if (got == static_cast<ssize_t>(sizeof previous) && previous >= 0 && previous < INT32_MAX) {
            m_event.Debug(m_tag, "previous channel number : %d ", previous);
        } else {
            m_event.Debug(m_tag, "Initializing channel parameter info..");
            previous = 0;
        }
        const int32_t number = previous + 1;
        m_event.Debug(m_tag, "Channel Num = %d ", number);
        if (WriteAt(fd, &number, sizeof number))
            result = number;
        else
            m_event.Debug(m_tag, "Failed to write to channel parameter file");
    }
    ::close(fd);
    return result;
}

int ChannelCounter::Remove()
{
    char path[c_pathSize];
    if (FileName(path, sizeof path) != 0) {
        m_event.Debug(m_tag, "Failed to get ChannelParam file name");
        return -1;
    }
    CXqFile::Delete(path, false);
    m_event.Debug(m_tag, "Cleaned up channel parameter file");
    return 0;
}
