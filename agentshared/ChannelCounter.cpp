#include "agentshared/ChannelCounter.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/files/OwnerOnlyFile.h"
#include "info/KyPaths.h"
#include "util/KyNamedSemaphore.h"

const char* const ChannelCounter::c_semaphoreName = "KyOraChannelInfo";

namespace {

const size_t c_pathSize = 1024;
const int c_failedNumber = 1;
const char* const c_fileFormat = "%sky_channel_info%lld";
// The file holds one 4-byte number; anything much larger is no counter.
const uint64_t c_maxFileBytes = 64;

}  // namespace

ChannelCounter::ChannelCounter(long long jobId, EvEvent& event, const char* tag)
    : m_jobId(jobId), m_event(event), m_tag(tag)
{}

int ChannelCounter::FileName(char* buffer, size_t size) const
{
    char temp[c_pathSize] = {};
    if (!buffer || size == 0 || GetTrelvanBaseTempPath(temp, sizeof temp) != 0) {
        ORA_DEBUG(m_event, m_tag, "GetTrelvanBaseTempPath() failed ");
        return -1;
    }
    const int length = snprintf(buffer, size, c_fileFormat, temp, m_jobId);
    return length < 0 || static_cast<size_t>(length) >= size ? -1 : 0;
}

int ChannelCounter::Next()
{
    char path[c_pathSize];
    if (FileName(path, sizeof path) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get channel parameter file info.");
        return c_failedNumber;
    }
    KyNamedSemaphore semaphore(c_semaphoreName);
    if (!semaphore.lock()) {
        ORA_ERROR(m_event, m_tag, "Failed to take the semaphore %s", c_semaphoreName);
        return c_failedNumber;
    }
    const int number = CountUnderLock(path);
    semaphore.unlock();
    return number;
}

int ChannelCounter::CountUnderLock(const char* path)
{
    // The temporary directory is shared: a count is taken only from a file of
    // this user that nobody else could have set, and replaced whole, so a
    // failed write keeps the last number instead of starting again at 1.
    std::string text;
    std::string refusal;
    int32_t previous = 0;
    if (OwnerOnlyFile::Read(path, c_maxFileBytes, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_othersMayRead, text,
                            refusal)) {
        if (text.size() >= sizeof previous)
            std::memcpy(&previous, text.data(), sizeof previous);
    } else if (errno == ENOENT) {
        ORA_DEBUG(m_event, m_tag, "Failed to open channel parameter file for reading");
    } else {
        ORA_DEBUG(m_event, m_tag, "Failed to read from  channel parameter file");
        ORA_ERROR(m_event, m_tag, "Channel parameter file [%s] refused: %s", path, refusal.c_str());
        return c_failedNumber;
    }
    // A count the next number cannot follow is as good as none.
    if (text.size() >= sizeof previous && previous >= 0 && previous < INT32_MAX) {
        ORA_DEBUG(m_event, m_tag, "previous channel number : %d ", previous);
    } else {
        ORA_DEBUG(m_event, m_tag, "Initializing channel parameter info..");
        previous = 0;
    }
    const int32_t number = previous + 1;
    ORA_DEBUG(m_event, m_tag, "Channel Num = %d ", number);
    const std::string content(reinterpret_cast<const char*>(&number), sizeof number);
    if (!OwnerOnlyFile::Write(path, content, OwnerOnlyFile::eSharedFolder, refusal)) {
        ORA_DEBUG(m_event, m_tag, "Failed to write to channel parameter file");
        ORA_ERROR(m_event, m_tag, "Channel parameter file [%s] not written: %s", path, refusal.c_str());
        return c_failedNumber;
    }
    return number;
}

int ChannelCounter::Remove()
{
    char path[c_pathSize];
    if (FileName(path, sizeof path) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get ChannelParam file name");
        return -1;
    }
    // Only the job's own counter goes; a file another user put there stays.
    std::string refusal;
    if (!OwnerOnlyFile::Remove(path, OwnerOnlyFile::eSharedFolder, refusal) && errno != ENOENT)
        ORA_ERROR(m_event, m_tag, "Channel parameter file [%s] not removed: %s", path, refusal.c_str());
    else
        ORA_DEBUG(m_event, m_tag, "Cleaned up channel parameter file");
    return 0;
}
