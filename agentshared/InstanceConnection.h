#pragma once

#include <functional>
#include <string>

#include "common/SecretText.h"

class EvEvent;
class OracleInstance;

// What a command id's session query connects with, and the reads from the
// application manager's record of one instance that both agents make alike:
// the Oracle home, the connect user, the stored password and the Oracle OS
// user, each failed read logged under the caller's tag. What an agent reads
// between them, and how it builds the connect string, stays its own.
class InstanceConnection {
public:
    // Deciphers a stored password; false when it cannot be.
    typedef std::function<bool(const std::string& stored, SecretText& plain)> Decipher;

    std::string home;
    SecretText connect;
    std::string osUser;
    std::string sid;

    InstanceConnection(EvEvent& event, const char* tag) : m_event(event), m_tag(tag) {}
    InstanceConnection(const InstanceConnection&) = delete;
    InstanceConnection& operator=(const InstanceConnection&) = delete;

    // Each false after the failing read's line.
    bool ReadHome(const OracleInstance& instance);
    bool ReadConnectUser(const OracleInstance& instance, std::string& user);
    // The stored password deciphered into `plain` (empty when none is stored).
    bool ReadPassword(const OracleInstance& instance, const Decipher& decipher, SecretText& plain);
    bool ReadOsUser(const OracleInstance& instance);

private:
    EvEvent& m_event;
    const char* m_tag;
};
