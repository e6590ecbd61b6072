/*
 * Defines the message container's members: construction and copying go through Clear, so every
 * field starts from a known state, and the stream operators append to the argument list.
 */
#include "common/EvMessageContainer.h"

EvMessageContainer::EvMessageContainer()
{
    Clear();
}

EvMessageContainer::EvMessageContainer(const EvMessageContainer& other)
{
    Clear();
    *this = other;
}

EvMessageContainer::~EvMessageContainer() {}

EvMessageContainer& EvMessageContainer::operator=(const EvMessageContainer& other)
{
    // Self-assignment returns here because Clear below would otherwise empty the very arguments
    // and entities about to be copied from the same object.
    if (this == &other)
        return *this;
    Clear();
    m_messageId = other.m_messageId;
    m_reserved = other.m_reserved;
    m_arguments = other.m_arguments;
    m_entities = other.m_entities;
    return *this;
}

void EvMessageContainer::Clear()
{
    m_arguments.Clear();
    m_messageId = 0;
    m_reserved = 0;
    m_entities.Clear();
}

void EvMessageContainer::SetMessageID(int32_t messageId, bool clearArguments)
{
    m_messageId = messageId;
    if (clearArguments)
        m_arguments.Clear();
}

EvMessageContainer& EvMessageContainer::operator<<(int32_t value)
{
    m_arguments << value;
    return *this;
}

EvMessageContainer& EvMessageContainer::operator<<(const char* text)
{
    m_arguments << text;
    return *this;
}
