#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "common/OraExport.h"

// One entry of the PDB-clone rename list.
class ORA_EXPORT OracleRstRenameInfo {
public:
    OracleRstRenameInfo();
    OracleRstRenameInfo(const OracleRstRenameInfo& other) = default;
    OracleRstRenameInfo(OracleRstRenameInfo&& other) noexcept;
    OracleRstRenameInfo& operator=(const OracleRstRenameInfo& other) = default;
    OracleRstRenameInfo& operator=(OracleRstRenameInfo&& other) = default;
    ~OracleRstRenameInfo();

    int m_value;
    std::string m_first;
    std::string m_second;
    std::string m_third;
    std::vector<std::string> m_list;
};

// Shared so that the executables may keep the list beyond a new fill.
typedef boost::shared_ptr<std::vector<OracleRstRenameInfo>> OracleRstRenameInfoListPtr;
