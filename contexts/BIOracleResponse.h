#pragma once

#include <cstdint>
#include <string>

#include "common/OraExport.h"

// What a B/I response carries (KyRacResponseParse). The parser sets only what
// its records hold; other members keep what the caller put there.
struct ORA_EXPORT BIOracleResponse {
    std::string bValue1;
    std::string bValue2;
    std::string bValue4;
    std::string iValue2;
    std::string iValue3;
    int64_t iValue1 = 0;
    std::string iValue4;
    int64_t iValue5 = 0;
};
