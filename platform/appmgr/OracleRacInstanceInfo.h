#pragma once

#include <cstdint>
#include <string>

// One node instance of a RAC database as the application manager lists it
// (`OracleRacInstance::getRacInstanceList`).
struct OracleRacInstanceInfo {
    OracleRacInstanceInfo() = default;
    OracleRacInstanceInfo(const OracleRacInstanceInfo& other) { CopyFrom(other); }
    OracleRacInstanceInfo& operator=(const OracleRacInstanceInfo& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ~OracleRacInstanceInfo() = default;

    uint64_t m_instanceId = 0;
    uint64_t m_value2 = 0;
    uint64_t m_clientId = 0;
    uint64_t m_value4 = 0;
    uint64_t m_value5 = 0;
    uint64_t m_status = 0;  // low 32 bits: instance status code 90..96
    uint64_t m_value7 = 0;
    std::string m_instanceName;
    std::string m_oracleHome;
    std::string m_oraOSUser;
    std::string m_text4;
    std::string m_connectUser;
    std::string m_connectPassword;  // as stored, enciphered; never logged
    std::string m_connectService;
    std::string m_tnsAdmin;
    std::string m_sbtLibName;
    std::string m_text10;

private:
    // Texts are taken up to their first zero character, as the product's copies do.
    static std::string CText(const std::string& text) { return std::string(text.c_str()); }
    void CopyFrom(const OracleRacInstanceInfo& o)
    {
        m_instanceId = o.m_instanceId;
        m_value2 = o.m_value2;
        m_clientId = o.m_clientId;
        m_value4 = o.m_value4;
        m_value5 = o.m_value5;
        m_status = o.m_status;
        m_value7 = o.m_value7;
        m_instanceName = CText(o.m_instanceName);
        m_oracleHome = CText(o.m_oracleHome);
        m_oraOSUser = CText(o.m_oraOSUser);
        m_text4 = CText(o.m_text4);
        m_connectUser = CText(o.m_connectUser);
        m_connectPassword = CText(o.m_connectPassword);
        m_connectService = CText(o.m_connectService);
        m_tnsAdmin = CText(o.m_tnsAdmin);
        m_sbtLibName = CText(o.m_sbtLibName);
        m_text10 = CText(o.m_text10);
    }
};
