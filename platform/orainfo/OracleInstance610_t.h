#pragma once

#include <cstdint>

// The Oracle information library's flat record of one instance's connection.
// Every text is a separately allocated, terminated copy owned by whoever
// filled the record; null means not given.
struct OracleInstance610_t {
    char* m_clientHostName;
    char* m_sid;
    char* m_oracleHome;
    char* m_connectUser;
    char* m_connectPassword;
    char* m_connectService;
    char* m_oraOSUser;
    char* m_extra1;
    char* m_extra2;
    char* m_tnsAdmin;
    char* m_pfilePath;
    char* m_restoreOption;
    int32_t m_flags;
};
