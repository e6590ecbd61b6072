#pragma once

#include <cstdint>
#include <string>

#include "appmgr/AdaptersBase.h"

// Finds a client's Documentum repository by the name of its database.
class DocInstance : public AdaptersBase {
public:
    DocInstance() = default;
    ~DocInstance() override = default;

    // Looks for the Documentum instance on client `clientId` whose Oracle
    // database is `dbName`. Answers 0 and fills both ids when found, 0 with
    // both ids untouched when there is none, non-zero when the query failed.
    int getDocumentumInstanceId(unsigned long long clientId, const std::string& dbName, uint64_t& dctmClientId,
                                uint64_t& dctmInstanceId, CXqError* err = nullptr);
};
