#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "appmgr/ApplProperties.h"

class CXqError;
class PropertiesList;

// A subclient record of the application manager: what a backup of an instance
// takes and how.
class Subclient : public virtual ApplProperties {
public:
    explicit Subclient(long long subclientId);
    ~Subclient() override;

    // The implementation's own state.
    struct Impl;

    // The subclient's name (property "subclientName").
    int getSubclientName(std::string& name, CXqError* err = nullptr) const;
    // 2: block-level backup copy interface.
    int getOraBackupCopyInterface(int& value, CXqError* err = nullptr) const;
    int isAllowVssForSnapbackup(bool& allow, CXqError* err = nullptr) const;
    // Whether the subclient's backups are snapshot backups.
    int isSnapBackupEnabled(bool& enabled, CXqError* err = nullptr) const;
    int getEnableTableBrowse(bool& enabled, CXqError* err = nullptr) const;
    // The subclient's property list (replaces what `properties` held); 0 when read.
    int getProperties(PropertiesList& properties, CXqError* err = nullptr) const;
    // The snapshot engine of the subclient's snapshot backups (48: a virtual
    // machine's application-aware snapshot).
    int getSnapEngineType(uint64_t& value, CXqError* err = nullptr) const;

private:
    std::unique_ptr<Impl> m_impl;
};
