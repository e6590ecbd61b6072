#include <string>

#include "bench/Bench.h"
#include "contexts/KyRacResponseParse.h"

namespace {

// A response of `records` B and I records, in turn.
std::string Response(size_t records)
{
    std::string text;
    for (size_t i = 0; i < records; ++i)
        text += (i ? "," : "") + std::string(i % 2 ? "I, 42 ,name,role,host,7" : "B,value1,value2,3,value4,5");
    return text;
}

// The parser reads what a peer sends, so its cost must grow with the length
// alone: one long response costs what the same bytes cost as many short ones.
BENCH_ROW("B/I response: one long vs the same bytes as 100 short", 3.0, [] {
    const size_t shortRecords = bench::Quick() ? 4 : 20;
    const std::string shortText = Response(shortRecords);
    const std::string longText = Response(shortRecords * 100);
    KyRacResponseParse parser;
    bench::Measure m = bench::Interleaved(
        [&] {
            BIOracleResponse record;
            parser.BIParseResponse(longText, record);
        },
        [&] {
            for (int i = 0; i < 100; ++i) {
                BIOracleResponse record;
                parser.BIParseResponse(shortText, record);
            }
        },
        bench::Quick() ? 5 : 50);
    m.note = std::to_string(longText.size()) + " bytes";
    return m;
});

}  // namespace
