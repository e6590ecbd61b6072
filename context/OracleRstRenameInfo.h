#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

// One entry of the PDB-clone rename list. Entirely inline: the executables
// keep copies of the list and destroy them on their side.
class OracleRstRenameInfo {
public:
    OracleRstRenameInfo() : m_value(0) {}
    OracleRstRenameInfo(const OracleRstRenameInfo& other) = default;
    OracleRstRenameInfo(OracleRstRenameInfo&& other) noexcept
        : m_value(other.m_value), m_first(std::move(other.m_first)), m_second(std::move(other.m_second)),
          m_third(std::move(other.m_third)), m_list(std::move(other.m_list))
    {}
    OracleRstRenameInfo& operator=(const OracleRstRenameInfo& other) = default;
    OracleRstRenameInfo& operator=(OracleRstRenameInfo&& other) = default;
    ~OracleRstRenameInfo() = default;

    int m_value;
    std::string m_first;
    std::string m_second;
    std::string m_third;
    std::vector<std::string> m_list;
};

// Shared so that the executables may keep the list beyond a new fill.
typedef boost::shared_ptr<std::vector<OracleRstRenameInfo>> OracleRstRenameInfoListPtr;
