#pragma once

#include <cstdint>

#include "common/EvMessageEntities.h"
#include "event/ArgumentInfo.h"

// One event message: an event id and its arguments. Failure sites fill one and
// hand it to a message-form TAVError, which raises it. Id 0 means no message.
class EvMessageContainer {
public:
    EvMessageContainer();
    EvMessageContainer(const EvMessageContainer& other);
    ~EvMessageContainer();

    EvMessageContainer& operator=(const EvMessageContainer& other);

    void Clear();
    // With clearArguments the argument list starts afresh; the second field and
    // the entities stay either way.
    void SetMessageID(int32_t messageId, bool clearArguments);
    int32_t GetMessageID() const { return m_messageId; }
    ArgumentInfo* GetArguments() { return &m_arguments; }
    const ArgumentInfo* GetArguments() const { return &m_arguments; }

    EvMessageContainer& operator<<(int32_t value);
    EvMessageContainer& operator<<(const char* text);

private:
    ArgumentInfo m_arguments;
    int32_t m_messageId;
    int32_t m_reserved;
    EvMessageEntities m_entities;
};
