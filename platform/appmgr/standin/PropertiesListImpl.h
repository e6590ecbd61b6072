#pragma once

#include <memory>
#include <vector>

#include "appmgr/PropertiesList.h"

// The entries of a property list, which the subclient stand-in fills.
struct PropertiesList::Impl {
    std::vector<std::unique_ptr<ApplProperty>> entries;

    static void Add(PropertiesList& list, std::unique_ptr<ApplProperty> property)
    {
        list.m_impl->entries.push_back(std::move(property));
    }
};
