#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXqError;

// A client record of the application manager. Made on an id it reads the
// record with that id; made on a name it needs lookup() first.
class KYClient {
public:
    explicit KYClient(unsigned long long clientId);
    KYClient(const std::string& clientName, bool byHostName, int flags);
    virtual ~KYClient();

    // Finds the record by the name (or the id) given at construction; 0 when found.
    int lookup(CXqError* err = nullptr);
    // Whether the client is a node of an Oracle RAC database.
    int isRacClient(bool& isRac, CXqError* err = nullptr) const;

    int getClientId(uint64_t& id, CXqError* err = nullptr) const;
    // The Fendral the client belongs to.
    int getFendralId(uint64_t& id, CXqError* err = nullptr) const;
    // The client's short name.
    int getClientName(std::string& name, CXqError* err = nullptr) const;
    int getNetworkHostname(std::string& hostName, CXqError* err = nullptr) const;
    int getNetworkHostnameMangled(std::string& mangled, CXqError* err = nullptr) const;
    int getShortName(std::string& name, CXqError* err = nullptr) const;
    // Platform-type bits of the software installed on the client (2: the data mover).
    // `detailed` and `packages` ask for more than the bits; nobody here does.
    int getORdPlatformTypes(uint64_t& types, bool detailed, std::vector<std::string>* packages,
                            CXqError* err = nullptr) const;
    // Host name of the Varnhub server the client belongs to.
    int getVHHostName(std::string& hostName, CXqError* err = nullptr) const;
    // The product release installed on the client; non-zero when it is not
    // known. A client made on a name needs no lookup for it.
    int getReleaseId(int64_t& releaseId, CXqError* err = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
