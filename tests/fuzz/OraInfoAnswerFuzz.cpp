// Answers of the Oracle information library and the names that go into its
// requests: any text is read without reading past it, a request holds no
// quote but its own delimiters, and an SCN request carries digits only.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/OraInfoText.h"
#include "orainfo/RmanPieceStore.h"

namespace {

using fuzz::Check;

// Quotes in a piece-list request stand only around names: after "R ", each
// name is quote, text without quotes, quote, then a comma, newline or the end.
bool WellQuoted(const std::string& request)
{
    size_t at = 2;
    while (at < request.size()) {
        if (request[at] == '\n')
            ++at;
        if (at >= request.size() || request[at] != '\'')
            return false;
        const size_t close = request.find('\'', at + 1);
        if (close == std::string::npos)
            return false;
        at = close + 1;
        if (at < request.size()) {
            if (request[at] != ',')
                return false;
            ++at;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    const OraInfoText::DatedAnswer dated = OraInfoText::SplitDate(input);
    if (input.find(',') == std::string::npos)
        Check(dated.date == input && !dated.hasNumber);
    else
        Check(dated.date + "," + dated.rest == input);
    if (dated.hasNumber)
        OraInfoText::UtcFieldsAsLocal(dated.number);

    OraInfoText::ReadLevel(input);
    OraInfoText::NamesJob(input, 12);

    std::string request;
    if (OraInfoText::BackupTimeRequest(input, request))
        Check(request == "W O" || (request == "V " + input && OraInfoText::IsScn(input)));
    if (OraInfoText::LevelRequest(input, request))
        Check(request.find('\'') == std::string::npos);

    // Each line a piece name, the last line also the last archive file.
    std::string head;
    std::string rest;
    fuzz::SplitFirstLine(data, size, head, rest);
    RmanPieceStore store;
    if (!head.empty())
        store.AddPiece(head, ArchiveFileId_t(), 1, 1);
    int count = 0;
    std::string refused;
    if (OraInfoText::ArchDateRequest(&store, 5, rest, request, count, refused))
        Check(request.compare(0, 2, "R ") == 0 && WellQuoted(request));
    else
        Check(!OraInfoText::IsQuotable(refused));
    return 0;
}
