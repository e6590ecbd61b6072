#pragma once

#include <cstdint>

#include "common/EvMessageEntities.h"
#include "common/RawEventArguments.h"
#include "event/ArgumentInfo.h"

// One event message: an event id and its arguments. Failure sites fill one and
// hand it to a message-form TAVError, which raises it. Id 0 means no message.
// Inline throughout: the executables copy it inside an exported TAVError.
class EvMessageContainer {
public:
    EvMessageContainer() { Clear(); }
    EvMessageContainer(const EvMessageContainer& other)
    {
        Clear();
        *this = other;
    }
    ~EvMessageContainer() {}

    EvMessageContainer& operator=(const EvMessageContainer& other)
    {
        if (this == &other)
            return *this;
        Clear();
        m_messageId = other.m_messageId;
        m_reserved = other.m_reserved;
        m_arguments = other.m_arguments;
        m_entities = other.m_entities;
        return *this;
    }

    void Clear()
    {
        m_arguments.Clear();
        m_messageId = 0;
        m_reserved = 0;
        m_entities.Clear();
    }
    // With clearArguments the argument list starts afresh; the second field and
    // the entities stay either way.
    void SetMessageID(int32_t messageId, bool clearArguments)
    {
        m_messageId = messageId;
        if (clearArguments)
            m_arguments.Clear();
    }
    int32_t GetMessageID() const { return m_messageId; }
    ArgumentInfo* GetArguments() { return &m_arguments; }
    const ArgumentInfo* GetArguments() const { return &m_arguments; }

    // For the executables: the core's own sources cannot reach these
    // (common/RawEventArguments.h), so they append without the list's `<<`.
    EvMessageContainer& operator<<(int32_t value)
    {
        m_arguments.AddArgument(&value, EV_ARG_INT32);
        return *this;
    }
    EvMessageContainer& operator<<(const char* text)
    {
        m_arguments.AddArgument(text, EV_ARG_STRING);
        return *this;
    }

private:
    ArgumentInfo m_arguments;
    int32_t m_messageId;
    int32_t m_reserved;
    EvMessageEntities m_entities;
};
