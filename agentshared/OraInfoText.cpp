/*
 * Builds the request texts sent to the information library, reads its answers, and holds the
 * checks both agents share. Request builders return false instead of a request for an SCN that is
 * not all digits, or for a name holding a single quote, since names go between single quotes.
 * Answers are split at their first comma and their numbers read with strtoull. Time helpers
 * convert through KY_gmtime or KY_localtime and mktime. The level helpers read the job manager's
 * global parameter and the KyOraBkpLvl environment variable.
 */
#include "agentshared/OraInfoText.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

#include "appmgr/KYGlobalParam.h"
#include "common/PendingReason.h"
#include "common/RawEventArguments.h"
#include "common/StringTrim.h"
#include "context/ContextNumbers.h"
#include "jobmgr/KYJobClient.h"
#include "orainfo/RmanPieceStore.h"
#include "util/KyEnvironment.h"
#include "util/KyTime.h"

namespace {

const char* const c_scnRequest = "V ";
const char* const c_noScnRequest = "W O";
const char* const c_archDateRequest = "R ";
const char* const c_levelRequest = "Q ";

const char* const c_nextChange = "P O";
const char* const c_nextChangeLogs = "N O";
const char* const c_nextChangeSnapshot = "P E";
const char* const c_racNextChangeLogs = "G O";
const char* const c_racNextChangeOffline = "H O";
const char* const c_racNextChange = "Z O";

// Counted from 1, so a newline goes before the 4th, 8th and later pieces.
const int c_piecesPerLine = 4;

const char* const c_convertLevelParam = "JMOracleIsToConvert3rdPartyBkpLevel";
const char* const c_bkpLevelVariable = "KyOraBkpLvl";
const char* const c_incrementalWord = "1";
const size_t c_variableSize = 512;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Leading whitespace is skipped first so that a minus sign is found wherever it sits. " -5" gives
// 0, " 42" gives 42, and "abc" gives 0.
unsigned long long SizeField(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '-')
        return 0;
    return std::strtoull(text.c_str() + at, nullptr, 10);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace

// An entry never filled is still null, and free(nullptr) does nothing.
OraInfoText::EnvLists::~EnvLists()
{
    for (int i = 0; i < c_size; ++i) {
        std::free(names[i]);
        std::free(values[i]);
    }
}

// "D,17x" gives date "D", rest "17x" and number 17. "D,x" leaves hasNumber false. Without a comma
// the whole answer is the date and rest stays empty.
OraInfoText::DatedAnswer OraInfoText::SplitDate(const std::string& answer)
{
    DatedAnswer parsed;
    const size_t comma = answer.find(',');
    if (comma == std::string::npos) {
        parsed.date = answer;
        return parsed;
    }
    parsed.date = answer.substr(0, comma);
    parsed.rest = answer.substr(comma + 1);
    // Without a digit there is no number: a time of 0 would turn into minus
    // the UTC offset once converted.
    if (!parsed.rest.empty() && IsDigit(parsed.rest[0])) {
        parsed.hasNumber = true;
        parsed.number = std::strtoull(parsed.rest.c_str(), nullptr, 10);
    }
    return parsed;
}

// `sizes` is reset first, so a false answer never leaves earlier values. "100,200" gives 100 and
// 200.
bool OraInfoText::SplitSizes(const std::string& answer, Sizes& sizes)
{
    sizes = Sizes();
    const size_t comma = answer.find(',');
    if (comma == std::string::npos)
        return false;
    // The data size ends at the comma, whatever strtoull would read past it.
    sizes.data = SizeField(answer.substr(0, comma));
    sizes.max = SizeField(answer.substr(comma + 1));
    return true;
}

// The seconds are broken into UTC fields, which mktime reads as local time; tm_isdst -1 lets
// mktime settle daylight saving. At UTC+2, 7200 (02:00 UTC) comes back as 0. If KY_gmtime fails,
// the seconds come back unchanged.
unsigned long long OraInfoText::UtcFieldsAsLocal(unsigned long long seconds)
{
    const int64_t utc = static_cast<int64_t>(seconds);
    struct tm fields = {};
    if (!KY_gmtime(&utc, &fields))
        return seconds;
    fields.tm_isdst = -1;
    return static_cast<unsigned long long>(std::mktime(&fields));
}

// Answers an empty string when either the local conversion or asctime_r fails. The 64-byte buffer
// is larger than the 26 bytes asctime writes.
std::string OraInfoText::LocalCtime()
{
    const int64_t now = KyGetTime();
    struct tm fields = {};
    char text[64] = {};
    if (!KY_localtime(&now, &fields) || !asctime_r(&fields, text))
        return std::string();
    return text;
}

bool OraInfoText::IsQuotable(const std::string& name) { return name.find('\'') == std::string::npos; }

bool OraInfoText::IsScn(const std::string& scn)
{
    if (scn.empty())
        return false;
    for (char c : scn)
        if (!IsDigit(c))
            return false;
    return true;
}

bool OraInfoText::BackupTimeRequest(const std::string& scn, std::string& request)
{
    if (scn.empty()) {
        request = c_noScnRequest;
        return true;
    }
    if (!IsScn(scn))
        return false;
    request = c_scnRequest + scn;
    return true;
}

// After the first refused name the callback ignores the remaining pieces. Pieces a, b, c and d
// give "R 'a','b','c',\n'd'" once the trailing comma is dropped, with count 5.
bool OraInfoText::ArchDateRequest(const RmanPieceStore* store, int iterateCount, const std::string& lastArchName,
                                  std::string& request, int& count, std::string& refused)
{
    request = c_archDateRequest;
    count = 1;
    bool quotable = true;
    if (store) {
        store->IterateMap(
            [&](const RmanPiece& piece) {
                if (!quotable)
                    return;
                if (!IsQuotable(piece.m_name)) {
                    quotable = false;
                    refused = piece.m_name;
                    return;
                }
                if (count % c_piecesPerLine == 0)
                    request += '\n';
                request += Quoted(piece.m_name) + ",";
                ++count;
            },
            iterateCount);
    }
    if (!quotable)
        return false;
    // Only a request that grew past the prefix ends in a comma to drop.
    if (request.size() > std::char_traits<char>::length(c_archDateRequest))
        request.pop_back();
    // No piece was added (no store, or none iterated), so the last archive file goes in alone
    // under the same quote check.
    if (request == c_archDateRequest) {
        if (!IsQuotable(lastArchName)) {
            refused = lastArchName;
            return false;
        }
        request += Quoted(lastArchName);
    }
    return true;
}

bool OraInfoText::LevelRequest(const std::string& name, std::string& request)
{
    if (!IsQuotable(name))
        return false;
    request = c_levelRequest + name;
    return true;
}

// Log-only wins over the other flags. A RAC backup then looks only at `offline`, and any other
// backup only at `snapshot`.
const char* OraInfoText::NextChangeRequest(const BackupKind& kind)
{
    if (kind.rac)
        return kind.logOnly ? c_racNextChangeLogs : kind.offline ? c_racNextChangeOffline : c_racNextChange;
    return kind.logOnly ? c_nextChangeLogs : kind.snapshot ? c_nextChangeSnapshot : c_nextChange;
}

const char* OraInfoText::LegacyNextChangeRequest(const BackupKind& kind)
{
    if (kind.rac)
        return kind.logOnly ? c_racNextChangeLogs : c_racNextChangeOffline;
    return kind.logOnly ? c_nextChangeLogs : c_nextChange;
}

// A size of 0 means no cut. For size 5, "ab", the separator and "cd" (5 characters) keep their
// first 4.
std::string OraInfoText::BackupParameters(const std::string& date, const std::string& nextChange, size_t size)
{
    std::string text = date + c_parameterSeparator + nextChange;
    if (size > 0 && text.size() > size - 1)
        text.resize(size - 1);
    return text;
}

// Every occurrence is tried, not just the first. Job id 12 in "x123_12" fails at "123" but matches
// the later "12".
bool OraInfoText::NamesJob(const std::string& name, long long jobId)
{
    if (jobId <= 0)
        return false;
    const std::string id = std::to_string(jobId);
    for (size_t at = name.find(id); at != std::string::npos; at = name.find(id, at + 1)) {
        const size_t after = at + id.size();
        if ((at == 0 || !IsDigit(name[at - 1])) && (after >= name.size() || !IsDigit(name[after])))
            return true;
    }
    return false;
}

int OraInfoText::ReadLevel(const std::string& answer)
{
    std::string trimmed;
    StringTrim(answer, trimmed);
    return ctxnum::AtoI(trimmed);
}

bool OraInfoText::ConvertLevelAsked()
{
    std::string value;
    // The job manager answers a parameter it cannot read as one it does not hold.
    KYGlobalParam::getProperty(c_convertLevelParam, value, nullptr);
    return !value.empty() && ctxnum::AtoI(value) != 0;
}

// A length of 0, or one not below the buffer size, reads as an empty value. So only an exact "1"
// that fit counts.
bool OraInfoText::EnvAsksIncremental(std::string& value)
{
    char buffer[c_variableSize] = {};
    const size_t length = GETENVIRONMENTVARIABLE(c_bkpLevelVariable, buffer, sizeof buffer);
    value = length > 0 && length < sizeof buffer ? buffer : "";
    return value == c_incrementalWord;
}

void OraInfoText::ReportOraError(KYJobClient* client, int64_t oraErrCode)
{
    if (!client || oraErrCode == 0)
        return;
    // The pending reason of a failed request is the Oracle error code itself.
    client->setPendingCauseAndEvent(static_cast<int32_t>(oraErrCode), pendingreason::c_severity, 0, false,
                                    pendingreason::c_messageType, false, 0, 0, 0, 0);
}
