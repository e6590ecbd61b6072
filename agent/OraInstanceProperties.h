#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/SecretText.h"

class EvEvent;
class OracleInstance;
struct OracleRacInstanceInfo;

// The Oracle connection properties of one instance as the application manager
// holds them, and the connect string made of them. Both agent classes read
// them; which properties each reads and where the results go differ. The
// stored password and the connect string are wiped when it goes.
class OraInstanceProperties {
public:
    // Deciphers a stored password; false when it cannot be.
    typedef std::function<bool(const std::string& stored, SecretText& plain)> Decipher;

    std::string osUser;
    std::string sid;
    std::string home;
    SecretText connect;  // the connect user, then the whole connect string
    std::string storedPassword;
    std::string service;
    std::string tnsAdmin;
    bool wallet = false;

    OraInstanceProperties() = default;
    ~OraInstanceProperties();
    OraInstanceProperties(const OraInstanceProperties&) = delete;
    OraInstanceProperties& operator=(const OraInstanceProperties&) = delete;

    // The local client's id (0 when it cannot be asked); false when the client
    // cannot be found, since id 0 would take the first node's SID and credentials.
    static bool LocalClientId(uint64_t& id);
    // Whether a RAC node is the one of the local client (any node for id 0).
    static bool IsLocalNode(const OracleRacInstanceInfo& node, uint64_t localId);

    // Reads a single instance's OS user, SID (its instance name when it has
    // none), home, connect user and stored password and, `withService`, its
    // connect service and TNS_ADMIN directory; false after the failing read's
    // line under `tag`.
    bool ReadInstance(const OracleInstance& instance, bool withService, EvEvent& event, const char* tag);
    // Takes a RAC node's values (its TNS_ADMIN directory `withTnsAdmin`).
    void TakeNode(const OracleRacInstanceInfo& node, bool withTnsAdmin);
    // Turns the connect user into the connect string with the deciphered
    // password; false (after its line) when the password cannot be deciphered.
    // The password is never logged.
    bool BuildConnect(const Decipher& decipher, EvEvent& event, const char* tag);
};
