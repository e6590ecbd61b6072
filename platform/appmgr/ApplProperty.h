#pragma once

#include <cstdint>
#include <string>

// Property types of the application manager's property lists.
const uint32_t KY_PROP_TYPE_ORACLE_RAC_DB = 117;

// One entry of a record's property list: its type and name. Entries of some
// types carry values of their own (OracleRACDBProperty for type 117).
class ApplProperty {
public:
    ApplProperty(uint32_t type, std::string name) : m_type(type), m_name(std::move(name)) {}
    virtual ~ApplProperty() = default;

    uint32_t GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }

private:
    uint32_t m_type;
    std::string m_name;
};
