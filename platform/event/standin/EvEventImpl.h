#pragma once

#include <cstdint>

#include "event/EvEvent.h"

// The stand-in's side of an event object: its job id, and a look at the
// arguments collected for its next event.
struct EvEvent::Impl {
    uint64_t jobId = 0;

    static const ArgumentInfo& PendingArguments(const EvEvent& event) { return event.m_arguments; }
};
