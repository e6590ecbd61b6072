#include <string>

#include <gtest/gtest.h>

#include "contexts/KyRacResponseParse.h"

namespace {

// What the parser leaves in a record that starts with these markers.
BIOracleResponse Preset()
{
    BIOracleResponse r;
    r.bValue1 = r.bValue2 = r.bValue4 = r.iValue2 = r.iValue3 = r.iValue4 = "-";
    // -7 marks the numeric fields because 0 is what an unreadable number parses to.
    r.iValue1 = r.iValue5 = -7;
    return r;
}

std::string Show(const BIOracleResponse& r)
{
    return r.bValue1 + "|" + r.bValue2 + "|" + r.bValue4 + "|" + std::to_string(r.iValue1) + "|" + r.iValue2 + "|" +
           r.iValue3 + "|" + r.iValue4 + "|" + std::to_string(r.iValue5);
}

TEST(KyRacResponseParseTest, RecordsWellFormedAndBroken)
{
    const struct {
        const char* name;
        std::string text;
        int result;
        const char* record;  // bValue1|bValue2|bValue4|iValue1|iValue2|iValue3|iValue4|iValue5
    } cases[] = {
        {"empty", "", 0, "-|-|-|-7|-|-|-|-7"},
        {"B then I", "B,a,b,c,d,e,I,7,x,y,z,9", 0, "a|b|d|7|x|y|z|9"},
        {"I then B", "I,7,x,y,z,9,B,a,b,c,d,e", 0, "a|b|d|7|x|y|z|9"},
        {"values trimmed", "B, a ,\tb\t,c, d\n,e", 0, "a|b|d|-7|-|-|-|-7"},
        {"later record wins", "B,a,b,c,d,e,B,f,g,h,i,j", 0, "f|g|i|-7|-|-|-|-7"},
        {"numbers", "I, -12 ,x,y,z,+34abc", 0, "-|-|-|-12|x|y|z|34"},
        {"not a number", "I,abc,x,y,z,", 0, "-|-|-|0|x|y|z|0"},
        {"tag read by its first character", "Bxyz,a,b,c,d,e", 0, "a|b|d|-7|-|-|-|-7"},
        {"empty values", "B,,,,,", 0, "|||-7|-|-|-|-7"},
        {"unknown tag", "X,1,2,3,4,5", -1, "-|-|-|-7|-|-|-|-7"},
        {"unknown tag after a record", "B,1,2,3,4,5,X", -1, "1|2|4|-7|-|-|-|-7"},
        {"lower-case tag", "b,1,2,3,4,5", -1, "-|-|-|-7|-|-|-|-7"},
        {"blank before the tag", " B,1,2,3,4,5", -1, "-|-|-|-7|-|-|-|-7"},
        {"empty tag", ",1,2,3,4,5", -1, "-|-|-|-7|-|-|-|-7"},
        {"B cut short", "B,1,2,3", -1, "-|-|-|-7|-|-|-|-7"},
        {"I cut short", "I,1,2,3,4", -1, "-|-|-|-7|-|-|-|-7"},
        {"tag alone", "B", -1, "-|-|-|-7|-|-|-|-7"},
        {"second record cut short", "B,1,2,3,4,5,I,6", -1, "1|2|4|-7|-|-|-|-7"},
        {"trailing comma", "B,1,2,3,4,5,", -1, "1|2|4|-7|-|-|-|-7"},
        {"quoted comma", "B,\"a,b\",c,d,e,f", 0, "a,b|c|e|-7|-|-|-|-7"},
        {"too long", "B,1,2,3,4," + std::string(KyRacResponseParse::c_maxResponseBytes, '5'), -1, "-|-|-|-7|-|-|-|-7"},
    };
    KyRacResponseParse parser;
    for (const auto& c : cases) {
        BIOracleResponse record = Preset();
        EXPECT_EQ(parser.BIParseResponse(c.text, record), c.result) << c.name;
        EXPECT_EQ(Show(record), c.record) << c.name;
    }
}

// A response of exactly c_maxResponseBytes is still parsed. Its last number, hundreds of nines
// long, is clamped to INT64_MAX.
TEST(KyRacResponseParseTest, LongestAcceptedResponse)
{
    const std::string head = "I,1,x,y,z,";
    const std::string text = head + std::string(KyRacResponseParse::c_maxResponseBytes - head.size(), '9');
    BIOracleResponse record = Preset();
    EXPECT_EQ(KyRacResponseParse().BIParseResponse(text, record), 0);
    EXPECT_EQ(record.iValue5, INT64_MAX) << "a number beyond 64 bits stops at the limit";
}

}  // namespace
