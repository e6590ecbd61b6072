/*
 * Sets up the coordinator's connections on both sides. On the SBT side, ConnectWithControlProc
 * either adopts a session it is handed or resolves a host from the control client name.
 * ConnectWithBrenvik resolves the host from the unit's client name. Both hand that host to
 * AttachLoop, which swaps in a fresh owned main session and retries the attach. On the agent side,
 * one overload records a lent session in a channel slot. The other listens on each free channel's
 * service in turn through the main session, keeps the first peer that arrives, stores it in a slot
 * and replies to its attach. A working connection sets m_connected, and an attach that never
 * succeeds sets m_stop.
 */
#include "job/OraSbtJobUnit.h"

#include <cstdio>
#include <string>

#include "common/ShownFormat.h"
#include "info/HostNames.h"
#include "net/CKyNetwork.h"
#include "util/KyTime.h"

namespace {

// The loop ends at 100 attempts or at the 180-second deadline, whichever comes first. If every
// attach used its full 60-second timeout plus the 1800 ms pause, the deadline would end it after
// the third attempt (3 × 61.8 s = 185.4 s).
const int c_attachAttempts = 100;
const int64_t c_attachDeadlineSec = 180;
const int c_attachTimeoutSec = 60;
const uint32_t c_attachRetryMs = 1800;
const int c_replyAttachTimeoutSec = 60;
// Kind and value of the abort status RefuseAttach sends; only the code varies per call.
const int c_abortKind = 2;
const int c_abortValue = 2;
// Attach service names are copied into 48 bytes, so snprintf cuts a longer name to 47 characters;
// listen service names get 128.
const size_t c_attachServiceSize = 48;
const size_t c_listenServiceSize = 128;

// Turns an accepted channel away.
void RefuseAttach(CKyNetwork& peer, int32_t code)
{
    // The peer's abort is sent with the same 60-second timeout the reply to an attach uses.
    KysAbortStatus status;
    status.kind = c_abortKind;
    status.code = code;
    status.value = c_abortValue;
    peer.AbortConnection(status, c_replyAttachTimeoutSec);
}

}  // namespace

// Gives the unit a fresh main session and tries to attach it to the peer's
// service: every 1800 ms, at most 100 times or until 180 seconds have passed.
// A unit that could not attach stops.
int32_t OraSbtJobUnit::AttachLoop(uint32_t channel, const char* host, const char* service, const char* failureFormat,
                                  const char* tag, const char* peerName)
{
    // Any previous main session is let go before the new one takes its place in m_kysOASBT.
    ReleaseMainSession();
    CKyNetwork* session = CreateSession();
    m_kysOASBT = session;
    char attachService[c_attachServiceSize];
    // Truncates the service name to the 48-byte buffer.
    std::snprintf(attachService, sizeof(attachService), "%s", service);
    const int64_t began = KyGetTime();
    // The deadline is in KyGetTime's units, which the final failure message reports as seconds.
    const int64_t deadline = began + c_attachDeadlineSec;
    for (int attempt = 0; attempt < c_attachAttempts; ++attempt) {
        // Each attempt starts from a reset session, so a failed attach leaves nothing behind for
        // the next one.
        session->Reset();
        const CXqError error = session->Attach_RemoteService(host, attachService, nullptr, c_attachTimeoutSec);
        if (!error.IsError()) {
            m_connected = true;
            return 0;
        }
        ORA_ERROR(Ev(), tag, failureFormat, error.AsString(), static_cast<int>(channel));
        // The pause comes before the deadline check, so even the last failed attempt is followed
        // by 1800 ms of sleep.
        KyMilliSleep(c_attachRetryMs);
        if (KyGetTime() > deadline)
            break;
    }
    ORA_ERROR(Ev(), tag, "connection with %s failed(%ld secs) for channel=%d.", peerName,
              static_cast<long>(KyGetTime() - began), static_cast<int>(channel));
    // Setting m_stop lets the wait thread see that this unit has given up.
    m_stop = true;
    return -1;
}

int32_t OraSbtJobUnit::ConnectWithControlProc(uint32_t channel, const char* serviceName, const char* controlClientName,
                                              CKyNetwork* existing)
{
    const char* tag = __PRETTY_FUNCTION__;
    // An existing session replaces the main session without an attach. The current main session is
    // released only when it is a different object, so passing the same session again keeps it.
    if (existing) {
        if (m_kysOASBT.load() != existing)
            ReleaseMainSession();
        m_kysOASBT = existing;
        m_connected = true;
        return 0;
    }
    // A null client name is looked up as an empty string. An empty result fails the call and stops
    // the unit.
    const std::string host = ConvertCtrlClientToMangledName(controlClientName ? controlClientName : "", &Ev());
    if (host.empty()) {
        ORA_ERROR(Ev(), tag, "could not resolve [%s] to valid client to get mangled host name", controlClientName);
        m_stop = true;
        return -1;
    }
    return AttachLoop(channel, host.c_str(), serviceName ? serviceName : "",
                      " Attach_RemoteService failed with error [%s] for channel=%d", tag, "Control Proc");
}

int32_t OraSbtJobUnit::ConnectWithBrenvik(uint32_t channel)
{
    const char* tag = __PRETTY_FUNCTION__;
    char service[c_listenServiceSize];
    // Channel 0 uses the unit's own service name; any other channel gets its per-channel name.
    if (channel == 0)
        std::snprintf(service, sizeof(service), "%s", m_serviceName);
    else
        ChannelServiceName(channel, service, sizeof(service));
    std::string host;
    // Fails on a nonzero lookup result or an empty host; here the unit is not marked stopped.
    if (OraGetMangledHostName(m_clientName ? m_clientName : "", host) != 0 || host.empty()) {
        ORA_ERROR(Ev(), tag, "could not resolve to valid client with name [%s]", m_clientName);
        return -1;
    }
    return AttachLoop(channel, host.c_str(), service,
                      "Attach_RemoteService to connect to Tolvane failed with error [%s] for channel=%d", tag,
                      "Brenvik");
}

// The session is only lent: it goes into the slot but not into m_ownSessions.
int32_t OraSbtJobUnit::ConnectWithOraSbtThread(CKyNetwork* session, uint32_t channel)
{
    OraSbtThreadSlot* slot = AddThread(channel);
    if (!slot) {
        // The table has no place for this channel: refuse it rather than lose
        // track of its session.
        ORA_ERROR(Ev(), __PRETTY_FUNCTION__, "channel table is full, channel=%d refused", static_cast<int>(channel));
        return -1;
    }
    slot->session = session;
    m_connected = true;
    return 0;
}

int32_t OraSbtJobUnit::ConnectWithOraSbtThread(int32_t timeoutSec)
{
    const char* tag = __PRETTY_FUNCTION__;
    // A main session is created on first use and then reused for every listen.
    CKyNetwork* main = m_kysOASBT.load();
    if (!main) {
        main = CreateSession();
        m_kysOASBT = main;
    }
    main->Reset();

    std::unique_ptr<CKyNetwork> peer;
    uint32_t accepted = 0;
    int tried = 0;
    // Channels 1..m_slotCount are tried in order, skipping connected ones, until one accepts.
    // Example: with 3 slots, where channel 1 is connected, channel 2 times out and channel 3
    // accepts, accepted is 3 and tried is 2.
    for (uint32_t channel = 1; channel <= m_slotCount && !accepted; ++channel) {
        if (!ChannelIsNotConnected(channel))
            continue;
        main->Reset();
        char service[c_listenServiceSize];
        ChannelServiceName(channel, service, sizeof(service));
        // A listen error on any channel abandons the whole scan and drops the main session.
        CXqError error = main->Listen(service, CSessionPort(0, 0), 0);
        if (error.IsError()) {
            ORA_ERROR(Ev(), tag, " CKyNetwork::Listen to connect to OraSbt Library failed with error %s for channel=%d",
                      error.AsString(), static_cast<int>(channel));
            ReleaseMainSession();
            return -1;
        }
        ++tried;
        peer.reset(new CKyNetwork());
        bool timedOut = false;
        // A timed-out accept moves on to the next channel; any other accept error ends the call
        // with -1.
        error = main->Accept(peer.get(), timeoutSec, &timedOut);
        if (error.IsError() && !timedOut) {
            ORA_ERROR(Ev(), tag, "CKyNetwork::Accept() returned error %s for channel %d", error.AsString(),
                      static_cast<int>(channel));
            ReleaseMainSession();
            return -1;
        }
        if (error.IsError()) {
            ORA_DEBUG(Ev(), tag, "No socket received in %d seconds for channel=%d with serviceName=%s.", timeoutSec,
                      static_cast<int>(channel), service);
            main->Reset();
            peer.reset();
            continue;
        }
        // The reset frees the main session to listen again on the next call.
        main->Reset();
        accepted = channel;
    }
    if (!accepted) {
        // Total time waited, e.g. two channels tried at 30 s each reports 60.
        ORA_DEBUG(Ev(), tag, "was waiting %d secs and failed", timeoutSec * tried);
        return 1;
    }

    // With no free slot the accepted peer is aborted with code 0, and the unique_ptr destroys it
    // on return.
    OraSbtThreadSlot* slot = AddThread(accepted);
    if (!slot) {
        ORA_ERROR(Ev(), tag, "channel table is full, channel=%d refused", static_cast<int>(accepted));
        RefuseAttach(*peer, 0);
        return -1;
    }
    // Ownership moves into m_ownSessions before the slot gets the pointer, so the slot refers to a
    // session the unit keeps alive.
    m_ownSessions.push_back(std::move(peer));
    CKyNetwork* session = m_ownSessions.back().get();
    slot->session = session;
    // When the reply fails, the peer is aborted with the reply's error code and the slot keeps the
    // session, marked attachFailed. m_connected stays unchanged.
    const CXqError error = session->ReplyAttach(c_replyAttachTimeoutSec, nullptr);
    if (error.IsError()) {
        ORA_ERROR(Ev(), tag, "CKyNetwork::ReplyAttach failed with error %s", error.AsString());
        RefuseAttach(*session, error.GetErrorCode());
        slot->attachFailed = true;
        return -1;
    }
    m_connected = true;
    return 0;
}
