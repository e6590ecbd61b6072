#pragma once

#include "agentshared/FirstError.h"
#include "agentshared/OraInfoRequests.h"
#include "common/ShownFormat.h"

// The formatting entry's forms for an agent's first error (common/ShownFormat.h
// shows the values): each agent class keeps it through FirstError.

// An agent's first error (`agent` an OraAgentBase20 or an OraAgentBase).
#define ORA_FIRST_ERR(agent, tag, raise, ...) (agent).SetShownFirstErr(tag, raise, ORA_SHOWN(__VA_ARGS__))
// A failed Oracle information request, recorded as the first error.
#define ORA_FAIL(requests, tag, raise, ...) (requests).Fail(tag, raise, ORA_SHOWN_FORMAT(__VA_ARGS__))
