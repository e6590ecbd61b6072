/*
 * Holds a property entry's type and name behind a private implementation; both are set once at
 * construction and read by the two getters.
 */
#include "appmgr/ApplProperty.h"

#include <utility>

struct ApplProperty::Impl {
    uint32_t type;
    std::string name;
};

ApplProperty::ApplProperty(uint32_t type, std::string name) : m_impl(new Impl{type, std::move(name)}) {}

ApplProperty::~ApplProperty() = default;

uint32_t ApplProperty::GetType() const { return m_impl->type; }

const std::string& ApplProperty::GetName() const { return m_impl->name; }
