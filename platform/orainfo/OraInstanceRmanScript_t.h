#pragma once

#include <cstdint>

// The Oracle information library's flat record of the RMAN script to run in an
// instance, with the recovery catalog to use. Texts as in OracleInstance610_t.
struct OraInstanceRmanScript_t {
    char* m_instanceName;
    char* m_sid;
    int32_t m_instanceId;
    char* m_catalogUser;
    char* m_catalogPassword;
    char* m_catalogService;
    char* m_rmanScript;
    int32_t m_noCatalog;  // 1: RMAN runs without a recovery catalog
};
