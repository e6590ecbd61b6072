#pragma once

#include <cstddef>

class EvEvent;

// The RMAN channel numbers of one job, handed out 1, 2, 3... to the channel
// processes of the job from a small counter file in the product's temporary
// directory. Both agent classes count in the same file under the same
// host-wide semaphore, so channels of either kind of agent never share a number.
// Others can reach that directory: a counter file is taken only when it is
// this user's own, and replaced whole, never through a link.
class ChannelCounter {
public:
    static const char* const c_semaphoreName;  // "KyOraChannelInfo"

    // `tag` names the calling operation in the log lines on `event`.
    ChannelCounter(long long jobId, EvEvent& event, const char* tag);

    // The counter file's path into `buffer`; 0, or -1 when the temporary
    // directory is unknown or the path does not fit.
    int FileName(char* buffer, size_t size) const;
    // The next number of the job; 1 whenever the counter file cannot be used.
    int Next();
    // Removes the counter file (a missing file is fine); 0, or -1 without a path.
    int Remove();

private:
    // Reads, counts up and writes back under the semaphore.
    int CountUnderLock(const char* path);

    long long m_jobId;
    EvEvent& m_event;
    const char* m_tag;
};
