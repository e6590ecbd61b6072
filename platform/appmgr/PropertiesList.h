#pragma once

#include <memory>
#include <vector>

#include "appmgr/ApplProperty.h"

// A record's property list; it owns its entries.
class PropertiesList {
public:
    typedef std::vector<std::unique_ptr<ApplProperty>>::const_iterator const_iterator;

    void Add(std::unique_ptr<ApplProperty> property) { m_entries.push_back(std::move(property)); }
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::vector<std::unique_ptr<ApplProperty>> m_entries;
};
