#pragma once

#include <string>

// The Oracle properties of the job's instance. Inline, so that the executables
// that read it through the context can also copy and reset it.
struct OracleProp_t {
    OracleProp_t() : m_oraMode("UNKNOWN"), m_archLogMode(true) {}
    OracleProp_t(const OracleProp_t& other) = default;
    OracleProp_t& operator=(const OracleProp_t& other) = default;
    ~OracleProp_t() = default;

    // Empties every text, puts "UNKNOWN" back as open mode and clears the archive-log flag.
    void Reset()
    {
        *this = OracleProp_t();
        m_archLogMode = false;
    }

    std::string m_dbName;
    std::string m_oracleHome;
    std::string m_connectUser;
    std::string m_connectPassword;  // held deciphered; never logged
    std::string m_connectService;
    std::string m_sid;
    std::string m_oraOSUser;
    std::string m_extra1;
    std::string m_extra2;
    std::string m_tnsAdmin;
    std::string m_oraVersion;
    std::string m_catalogUser;
    std::string m_catalogPassword;  // never logged
    std::string m_catalogService;
    std::string m_pfilePath;
    std::string m_archLogRestoreText;
    std::string m_lightOutParams;
    std::string m_spare;
    std::string m_uniqueDbName;
    std::string m_oraMode;
    std::string m_sbtLibName;
    bool m_archLogMode;
};
