#pragma once

#include <cstdint>

#include "event/ArgumentInfo.h"
#include "event/EvDebug.h"

// An event object: the job's log and the raiser of events. Arguments appended
// with operator<< or AppendArguments go with the next event (or pending reason,
// for job clients, which are event objects too) and are then cleared.
class EvEvent : public EvDebug {
public:
    // A new event object carries the process's job id: the one last set on
    // any event object of the process.
    EvEvent();
    ~EvEvent() override = default;

    // initValue, log id, flags, callback and a text; false on failure.
    bool initialize(int initValue, int logId, int flags, void* callback, const char* text);
    void setJobId(uint64_t jobId);
    uint64_t getJobId() const { return m_jobId; }

    void MajorEvent(int32_t eventId, uint64_t jobId, int flags);
    void InfoEvent(int32_t eventId, uint64_t jobId, int flags);
    void CriticalEvent(int32_t eventId, uint64_t jobId, int flags);

    void AppendArguments(const ArgumentInfo* arguments);
    void addArgument(const char* text, int kind);

    EvEvent& operator<<(const char* text)
    {
        addArgument(text, EV_ARG_STRING);
        return *this;
    }
    EvEvent& operator<<(const ArgumentInfo* arguments)
    {
        AppendArguments(arguments);
        return *this;
    }

    // The arguments collected for the next event.
    const ArgumentInfo& PendingArguments() const { return m_arguments; }

protected:
    ArgumentInfo m_arguments;
    uint64_t m_jobId = 0;
};
