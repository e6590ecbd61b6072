#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/OraExport.h"
#include "contexts/BIOracleResponse.h"

// Reads a response of comma-separated B and I records, each a tag and five
// values: "B,v1,v2,v3,v4,v5" and "I,v1,v2,v3,v4,v5", in any order and number.
// A later record of a kind overwrites what an earlier one set.
class ORA_EXPORT KyRacResponseParse {
public:
    // Longest response read; a peer's longer text is refused before it is split.
    static const size_t c_maxResponseBytes;

    // 0 when every record was read (also for an empty text, which sets
    // nothing). -1 for a record whose tag is neither B nor I, a record cut
    // short, or an oversized text; the records before it stay applied.
    int BIParseResponse(std::string response, BIOracleResponse& record);
};
