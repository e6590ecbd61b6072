#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Property types of the application manager's property lists.
const uint32_t KY_PROP_TYPE_ORACLE_RAC_DB = 117;

// One entry of a record's property list: its type and name. Entries of some
// types carry values of their own (OracleRACDBProperty for type 117).
class ApplProperty {
public:
    ApplProperty(uint32_t type, std::string name);
    virtual ~ApplProperty();
    ApplProperty(const ApplProperty&) = delete;
    ApplProperty& operator=(const ApplProperty&) = delete;

    uint32_t GetType() const;
    const std::string& GetName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
