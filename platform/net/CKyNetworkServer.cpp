#include "net/CKyNetworkServer.h"

#include "net/CKyNetwork.h"
#include "sim/Simulation.h"

CKyNetworkServer::CKyNetworkServer() = default;

CKyNetworkServer::~CKyNetworkServer()
{
    for (auto& entry : m_sessions)
        delete entry.second.session;
}

bool CKyNetworkServer::AddSession(int64_t sessionId, CKyNetwork* session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!session || m_sessions.count(sessionId))
        return false;
    m_sessions[sessionId].session = session;
    return true;
}

CKyNetwork* CKyNetworkServer::AcquireSession(int64_t sessionId)
{
    if (sim::Hit(sim::call::CKyNetworkServer::AcquireSession, {std::to_string(sessionId)}))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() || it->second.lent)
        return nullptr;
    it->second.lent = true;
    return it->second.session;
}

void CKyNetworkServer::ReleaseSession(int64_t sessionId)
{
    sim::Hit(sim::call::CKyNetworkServer::ReleaseSession, {std::to_string(sessionId)});
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(sessionId);
    if (it != m_sessions.end())
        it->second.lent = false;
}
