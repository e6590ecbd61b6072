#pragma once

#include <memory>

#include "common/RawEventArguments.h"
#include "event/EvEvent.h"

// The event object a job service logs to: its owner's, or a stand-in of its
// own when the owner gave none, so that no log line needs a null check. Lines
// are tagged with the logging operation's signature as the compiler spells it
// (__PRETTY_FUNCTION__), unless a text of the system names the tag.
class JobEvent {
public:
    explicit JobEvent(EvEvent* owner) : m_owner(owner), m_standIn(owner ? nullptr : new EvEvent()) {}
    JobEvent(const JobEvent&) = delete;
    JobEvent& operator=(const JobEvent&) = delete;

    EvEvent& operator*() const { return m_owner ? *m_owner : *m_standIn; }
    EvEvent* operator->() const { return &**this; }

private:
    EvEvent* m_owner;
    std::unique_ptr<EvEvent> m_standIn;
};
