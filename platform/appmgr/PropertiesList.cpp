/*
 * Wraps the owned entry vector held in Impl; Clear destroys every entry and invalidates iterators
 * taken from begin and end.
 */
#include "appmgr/PropertiesList.h"

#include "appmgr/standin/PropertiesListImpl.h"

PropertiesList::PropertiesList() : m_impl(new Impl) {}

PropertiesList::~PropertiesList() = default;

void PropertiesList::Clear() { m_impl->entries.clear(); }

PropertiesList::const_iterator PropertiesList::begin() const { return m_impl->entries.begin(); }

PropertiesList::const_iterator PropertiesList::end() const { return m_impl->entries.end(); }
