/*
 * Ends the requester's session: pauses, disconnects with a timeout of 60, pauses again, then
 * deletes the connection and nulls the caller's pointer; a null pointer returns at once, so a
 * second Close does nothing.
 */
#include "agentshared/RequesterSession.h"

#include <cstdint>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "net/CKyNetwork.h"
#include "util/KyTime.h"

namespace {
const int c_disconnectTimeoutSec = 60;
}  // namespace

void RequesterSession::Close(EvEvent& event, const char* tag, CKyNetwork*& connection)
{
    if (!connection)
        return;
    KyMilliSleep(c_disconnectPauseMs);
    const CXqError error = connection->Disconnect(c_disconnectTimeoutSec);
    if (error.IsError())
        ORA_DEBUG(event, tag, "Disconnect failed with error %s", error.AsString());
    KyMilliSleep(c_disconnectPauseMs);
    ORA_DEBUG(event, tag, "delete m_kysOA...");
    delete connection;
    // Nulling through the reference is what turns a repeated Close into the early return.
    connection = nullptr;
    ORA_DEBUG(event, tag, "after delete m_kysOA.");
}
