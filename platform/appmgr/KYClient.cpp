/*
 * Wraps one client record of the application manager, known by id or by name. A name-made client
 * goes through lookup(), which finds the record by name or host name and stores its id; every
 * getter but getReleaseId then resolves that id, failing with -1 when a fault is armed or no
 * record has it, and copies one field of the record. getReleaseId alone falls back to the name
 * while the id is still 0.
 */
#include "appmgr/KYClient.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "info/standin/HostNameMangling.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "sim/Simulation.h"

// m_clientId is 0 for a name-made client until lookup() succeeds, m_clientName is empty for an
// id-made one, and m_byHostName picks host-name over client-name search.
struct KYClient::Impl {
    unsigned long long m_clientId;
    std::string m_clientName;
    bool m_byHostName;
};

KYClient::KYClient(unsigned long long clientId) : m_impl(new Impl{clientId, "", false}) {}

KYClient::KYClient(const std::string& clientName, bool byHostName, int flags)
    : m_impl(new Impl{0, clientName, byHostName})
{}

KYClient::~KYClient() = default;

int KYClient::lookup(CXqError* err)
{
    // The fault check is keyed on the name when one was given, otherwise on the id.
    if (sim::Hit(sim::call::KYClient::lookup,
                 {m_impl->m_clientName.empty() ? std::to_string(m_impl->m_clientId) : m_impl->m_clientName})) {
        AppMgrSetError(err, "KYClient::lookup", "client lookup failed");
        return -1;
    }
    sim::SimClient* c = nullptr;
    // An id-made client (non-zero id, no name) is found by id; any other goes by host name or
    // client name as chosen at construction.
    if (m_impl->m_clientName.empty() && m_impl->m_clientId != 0)
        c = sim::AppMgr().FindClient(m_impl->m_clientId);
    else
        c = m_impl->m_byHostName ? sim::AppMgr().FindClientByHost(m_impl->m_clientName)
                                 : sim::AppMgr().FindClientByName(m_impl->m_clientName);
    if (!c) {
        AppMgrSetError(err, "KYClient::lookup", "no client " + m_impl->m_clientName);
        return -1;
    }
    // Storing the id is what lets the getters, which resolve by id, work on a name-made client.
    m_impl->m_clientId = c->id;
    return 0;
}

namespace {

// False when the client has no record; `call` is recorded. A record the
// server holds under id 0 is found, so that tests can give a client that
// answers id 0.
bool resolve(const sim::CallName& call, unsigned long long clientId, CXqError* err)
{
    if (sim::Hit(call, {std::to_string(clientId)}) || !sim::AppMgr().FindClient(clientId)) {
        AppMgrSetError(err, call.c_str(), "client not found");
        return false;
    }
    return true;
}

}  // namespace

int KYClient::getClientId(uint64_t& id, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getClientId, m_impl->m_clientId, err))
        return -1;
    id = m_impl->m_clientId;
    return 0;
}

int KYClient::getFendralId(uint64_t& id, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getFendralId, m_impl->m_clientId, err))
        return -1;
    // resolve has just found a record under this id, so the dereference follows a successful
    // lookup.
    id = sim::AppMgr().FindClient(m_impl->m_clientId)->fendralId;
    return 0;
}

int KYClient::getClientName(std::string& name, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getClientName, m_impl->m_clientId, err))
        return -1;
    name = sim::AppMgr().FindClient(m_impl->m_clientId)->name;
    return 0;
}

int KYClient::getShortName(std::string& name, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getShortName, m_impl->m_clientId, err))
        return -1;
    name = sim::AppMgr().FindClient(m_impl->m_clientId)->name;
    return 0;
}

int KYClient::getORdPlatformTypes(uint64_t& types, bool detailed, std::vector<std::string>* packages,
                                  CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getORdPlatformTypes, m_impl->m_clientId, err))
        return -1;
    // A client with no platform entry answers 0 bits and still succeeds.
    if (!sim::Rac().PlatformTypes(m_impl->m_clientId, types))
        types = 0;  // a client the server knows nothing installed on
    return 0;
}

int KYClient::getNetworkHostname(std::string& hostName, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getNetworkHostname, m_impl->m_clientId, err))
        return -1;
    hostName = sim::AppMgr().FindClient(m_impl->m_clientId)->hostName;
    return 0;
}

int KYClient::getNetworkHostnameMangled(std::string& mangled, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getNetworkHostnameMangled, m_impl->m_clientId, err))
        return -1;
    const sim::SimClient& c = *sim::AppMgr().FindClient(m_impl->m_clientId);
    // Builds the mangled form from the client name, host name and both ports of the record.
    mangled = MangleHostName(c.name, c.hostName, c.port, c.secondPort);
    return 0;
}

int KYClient::getVHHostName(std::string& hostName, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::getVHHostName, m_impl->m_clientId, err))
        return -1;
    hostName = sim::AppMgr().FindClient(m_impl->m_clientId)->vhHostName;
    return 0;
}

int KYClient::isRacClient(bool& isRac, CXqError* err) const
{
    if (!resolve(sim::call::KYClient::isRacClient, m_impl->m_clientId, err))
        return -1;
    isRac = sim::AppMgr().FindClient(m_impl->m_clientId)->rac;
    return 0;
}

int KYClient::getReleaseId(int64_t& releaseId, CXqError* err) const
{
    const sim::SimClient* c = nullptr;
    // Uses the id once known, else the name, so a name-made client needs no lookup; a fault leaves
    // c null and fails like a missing record.
    if (!sim::Hit(sim::call::KYClient::getReleaseId,
                  {m_impl->m_clientId ? std::to_string(m_impl->m_clientId) : m_impl->m_clientName}))
        c = m_impl->m_clientId ? sim::AppMgr().FindClient(m_impl->m_clientId)
                               : sim::AppMgr().FindClientByName(m_impl->m_clientName);
    // A negative releaseId in the record means the release is not known and fails with -1.
    if (!c || c->releaseId < 0) {
        AppMgrSetError(err, "KYClient::getReleaseId", "release of the client not known");
        return -1;
    }
    releaseId = c->releaseId;
    return 0;
}
