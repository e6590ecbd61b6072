/*
 * Reads from the application manager's record of one instance the values an agent connects with.
 * The Oracle home and OS user go into this object's fields, while the connect user and the
 * deciphered password go to the caller's out-parameters. Each read counts any non-zero answer from
 * the instance as failure, writes one debug line under the caller's tag and answers false. The
 * reads share no state, so the caller picks their order.
 */
#include "agentshared/InstanceConnection.h"

#include "appmgr/OracleInstance.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"

bool InstanceConnection::ReadHome(const OracleInstance& instance)
{
    if (instance.getOracleHome(home) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get oracle Home");
        return false;
    }
    return true;
}

bool InstanceConnection::ReadConnectUser(const OracleInstance& instance, std::string& user)
{
    if (instance.getConnectUser(user) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get oracle connect string (user) ");
        return false;
    }
    return true;
}

bool InstanceConnection::ReadPassword(const OracleInstance& instance, const Decipher& decipher, SecretText& plain)
{
    std::string stored;
    if (instance.getConnectPassword(stored) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get oracle connect string (password) ");
        return false;
    }
    // An empty stored password is never deciphered and leaves `plain` as it came; only a non-empty
    // one that the decipher rejects fails the read.
    if (!stored.empty() && !decipher(stored, plain)) {
        ORA_DEBUG(m_event, m_tag, "Failed to decrypt password for connect string");
        return false;
    }
    return true;
}

bool InstanceConnection::ReadOsUser(const OracleInstance& instance)
{
    if (instance.getOracleUser(osUser) != 0) {
        ORA_DEBUG(m_event, m_tag, "Failed to get oracle user name ");
        return false;
    }
    return true;
}
