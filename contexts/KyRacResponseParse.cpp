#include "contexts/KyRacResponseParse.h"

#include <cstdlib>

#include "common/StringTrim.h"
#include "util/CommandLineToArgv.h"

const size_t KyRacResponseParse::c_maxResponseBytes = 64 * 1024;

namespace {

const char c_recordSeparator[] = ",";
const int c_valuesPerRecord = 5;

std::string Trimmed(const char* token)
{
    std::string out;
    StringTrim(token, out);
    return out;
}

// Leading white space, a sign and decimal digits up to the first other
// character; no digits read as 0. Values beyond 64 bits stop at its limits.
int64_t Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

int KyRacResponseParse::BIParseResponse(std::string response, BIOracleResponse& record)
{
    if (response.c_str()[0] == '\0')
        return 0;
    // Texts longer than 65536 bytes are refused before any split.
    if (response.size() > c_maxResponseBytes)
        return -1;
    int count = 0;
    char** tokens = CommandLineToArgv(response.c_str(), &count, c_recordSeparator);
    if (!tokens)
        return -1;
    int result = 0;
    // Example: "B,a,b,c,d,e,I,1,x,y,z,2" gives 12 tokens, read as records at positions 0 and 6.
    for (int pos = 0; pos < count; pos += 1 + c_valuesPerRecord) {
        const char tag = tokens[pos][0];
        // Fewer than five values after the tag fails the record: "B,a,b,c" has four tokens, and 4
        // - 0 is not above 5.
        if ((tag != 'B' && tag != 'I') || count - pos <= c_valuesPerRecord) {
            result = -1;
            break;
        }
        char** values = tokens + pos + 1;
        // A B record sets only its first, second and fourth values.
        if (tag == 'B') {
            record.bValue1 = Trimmed(values[0]);
            record.bValue2 = Trimmed(values[1]);
            record.bValue4 = Trimmed(values[3]);
        } else {
            // For example, "  42x" reads as 42.
            record.iValue1 = Number(Trimmed(values[0]));
            record.iValue2 = Trimmed(values[1]);
            record.iValue3 = Trimmed(values[2]);
            record.iValue4 = Trimmed(values[3]);
            record.iValue5 = Number(Trimmed(values[4]));
        }
    }
    std::free(tokens);
    return result;
}
