#include "agentshared/RequesterSession.h"

#include <cstdint>

#include "common/ShownText.h"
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
        event.Debug(tag, "Disconnect failed with error %s", ShownText::Of(error.AsString()).c_str());
    KyMilliSleep(c_disconnectPauseMs);
    event.Debug(tag, "delete m_kysOA...");
    delete connection;
    connection = nullptr;
    event.Debug(tag, "after delete m_kysOA.");
}
