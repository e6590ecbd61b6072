#pragma once

#include <string>

#include "appmgr/OracleInstance.h"

// An SAP for Oracle instance: an Oracle instance run through BR*Tools.
class SAPInstance : public OracleInstance {
public:
    explicit SAPInstance(long long instanceId);
    ~SAPInstance() override = default;

    // Directory of the SAP executables (BR*Tools).
    int getSAPExeDir(std::string& dir, CXqError* err = nullptr) const;
    int getSAPDataHome(std::string& dir, CXqError* err = nullptr) const;
    // Whether the SAP secure store holds the connect credentials.
    int isUseSAPSecureStore(bool& useSecureStore, CXqError* err = nullptr) const;
};
