#pragma once

#include <memory>
#include <vector>

#include "appmgr/ApplProperty.h"

// A record's property list; it owns its entries.
class PropertiesList {
public:
    typedef std::vector<std::unique_ptr<ApplProperty>>::const_iterator const_iterator;

    PropertiesList();
    ~PropertiesList();
    PropertiesList(const PropertiesList&) = delete;
    PropertiesList& operator=(const PropertiesList&) = delete;

    void Clear();
    const_iterator begin() const;
    const_iterator end() const;

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
