/*
 * Out-of-line definitions of the rename entry's default constructor (m_value zeroed, strings and
 * list empty), its member-wise move constructor and its destructor.
 */
#include "context/OracleRstRenameInfo.h"

#include <utility>

OracleRstRenameInfo::OracleRstRenameInfo() : m_value(0) {}

OracleRstRenameInfo::OracleRstRenameInfo(OracleRstRenameInfo&& other) noexcept
    : m_value(other.m_value),
      m_first(std::move(other.m_first)),
      m_second(std::move(other.m_second)),
      m_third(std::move(other.m_third)),
      m_list(std::move(other.m_list))
{
}

OracleRstRenameInfo::~OracleRstRenameInfo() = default;
