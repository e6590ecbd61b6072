/*
 * A plain record of a snapshot-clone restore's settings with defaulted construction and
 * destruction, in which each integer starts at 0, the flag false and each text empty.
 */
#pragma once

#include <cstdint>
#include <string>

// Parameters of a snapshot-clone restore.
struct CloneSnapParameters {
    CloneSnapParameters() = default;
    ~CloneSnapParameters() = default;

    int32_t m_reservePeriod = 0;
    int32_t m_forceCleanup = 0;
    std::string m_stagingPath;
    int32_t m_instanceId = 0;
    std::string m_sid;
    std::string m_pfile;
    std::string m_oracleHome;
    std::string m_oraOSUser;
    std::string m_spare;
    int32_t m_spareInt = 0;
    std::string m_redoLogInfo;
    bool m_rebalanceFile = false;
    std::string m_asmRebalance;
    int32_t m_pgaSgaSize = 0;
};
