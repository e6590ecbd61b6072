#pragma once

#include <cstdint>
#include <string>

class CXqError;

// Base of the application manager's adapters (lookups that are not one record).
class AdaptersBase {
public:
    AdaptersBase() = default;
    virtual ~AdaptersBase() = default;
    const std::string& getErrorText() const { return m_errorText; }

    // The active application of a client with this instance name: its
    // application type and instance id. 0 when there is one, 1 when there is
    // none, a negative value when the query failed.
    int getActiveApplicationInfo(uint64_t clientId, const std::string& instanceName, uint64_t& appType,
                                 uint64_t& instanceId, CXqError* err = nullptr);

protected:
    std::string m_errorText;
};
