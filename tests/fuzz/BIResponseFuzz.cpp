// The B/I response parser reads records a peer sends: any input answers 0 or
// -1, every text it sets is a piece of the input, and a second parse of the
// same input gives the same record.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "contexts/KyRacResponseParse.h"

namespace {

bool Same(const BIOracleResponse& a, const BIOracleResponse& b)
{
    return a.bValue1 == b.bValue1 && a.bValue2 == b.bValue2 && a.bValue4 == b.bValue4 && a.iValue1 == b.iValue1 &&
           a.iValue2 == b.iValue2 && a.iValue3 == b.iValue3 && a.iValue4 == b.iValue4 && a.iValue5 == b.iValue5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    KyRacResponseParse parser;
    BIOracleResponse first;
    const int result = parser.BIParseResponse(text, first);
    if (result != 0 && result != -1)
        std::abort();
    for (const std::string* value :
         {&first.bValue1, &first.bValue2, &first.bValue4, &first.iValue2, &first.iValue3, &first.iValue4})
        if (value->size() > size)
            std::abort();
    BIOracleResponse second;
    if (parser.BIParseResponse(text, second) != result || !Same(first, second))
        std::abort();
    return 0;
}
