/*
 * Keeps sessions by id under one mutex and lends each to one taker at a time: AddSession takes
 * ownership of a session, AcquireSession marks its entry lent and returns it, ReleaseSession
 * clears the mark, and the Impl destructor deletes every session still in the map, lent or not.
 */
#include "net/CKyNetworkServer.h"

#include "net/CKyNetwork.h"
#include "net/standin/CKyNetworkServerImpl.h"
#include "sim/Simulation.h"

CKyNetworkServer::Impl::~Impl()
{
    for (auto& entry : sessions)
        delete entry.second.session;
}

bool CKyNetworkServer::Impl::AddSession(int64_t sessionId, CKyNetwork* session)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A null session or an id already present is refused, so an existing entry and its lent mark
    // are never replaced.
    if (!session || sessions.count(sessionId))
        return false;
    sessions[sessionId].session = session;
    return true;
}

CKyNetworkServer::CKyNetworkServer() : m_impl(new Impl) {}

CKyNetworkServer::~CKyNetworkServer() = default;

CKyNetwork* CKyNetworkServer::AcquireSession(int64_t sessionId)
{
    // When sim::Hit reports true for this call and id, the acquire returns null without looking at
    // the map.
    if (sim::Hit(sim::call::CKyNetworkServer::AcquireSession, {std::to_string(sessionId)}))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->sessions.find(sessionId);
    if (it == m_impl->sessions.end() || it->second.lent)
        return nullptr;
    it->second.lent = true;
    return it->second.session;
}

void CKyNetworkServer::ReleaseSession(int64_t sessionId)
{
    sim::Hit(sim::call::CKyNetworkServer::ReleaseSession, {std::to_string(sessionId)});
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->sessions.find(sessionId);
    // An unknown id, or one not lent, is left as it is.
    if (it != m_impl->sessions.end())
        it->second.lent = false;
}
