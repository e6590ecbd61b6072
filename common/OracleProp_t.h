#pragma once

#include <string>

#include "common/SecretText.h"

// The Oracle properties of the job's instance. Inline, so that the executables
// that read it through the context can also copy and reset it. The texts that
// carry a password are SecretText: every copy of the record wipes them when
// it goes, and they read as the strings they were.
struct OracleProp_t {
    OracleProp_t() : m_oraMode("UNKNOWN"), m_archLogMode(true) {}
    OracleProp_t(const OracleProp_t& other) = default;
    OracleProp_t& operator=(const OracleProp_t& other) = default;
    ~OracleProp_t() = default;

    // The connect user of operating-system authentication.
    static constexpr const char* c_osAuthUser = "/";

    // Empties every text, puts "UNKNOWN" back as open mode and clears the archive-log flag.
    void Reset()
    {
        *this = OracleProp_t();
        m_archLogMode = false;
    }

    std::string m_dbName;
    std::string m_oracleHome;
    SecretText m_connectUser;      // the whole connect string once the agent built it; never logged then
    SecretText m_connectPassword;  // held deciphered; never logged
    std::string m_connectService;
    std::string m_sid;
    std::string m_oraOSUser;
    std::string m_extra1;
    std::string m_extra2;
    std::string m_tnsAdmin;
    std::string m_oraVersion;
    std::string m_catalogUser;
    SecretText m_catalogPassword;  // held deciphered; never logged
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
