/*
 * Builds the names an agent hands RMAN, with no state kept between calls. ExpandTag fills the
 * user's tag template through ReplaceFirst and Printed, and reaches the Fendral and application
 * manager only when their tokens appear. It then cuts a tag longer than c_maxTagLength and reports
 * the cut. The piece-format functions read settings from the registry and place the job id into
 * formats.
 */
#include "agentshared/RmanNaming.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>

#include "appmgr/ApplicationId.h"
#include "appmgr/KYFendral.h"
#include "appmgr/Subclient.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "host/AsciiControl.h"
#include "jobmgr/KYBkpJobClient.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

const char* const RmanNaming::c_jobIdMarker = "<KYJOBID>";

namespace {

const size_t c_messageSize = 1024;
const size_t c_settingSize = 257;
const char* const c_disableValue = "sDisableBackupPieceFormat";
// What follows the job id in a backup piece's default format.
const char* const c_pieceSuffix = "_%d_%U";
const char* const c_tagTooLong =
    "Original Oracle Tag format string [%s] which expanded to [%s] exceeded the  31 characters limit for Oracle tag "
    "string. Tag will be truncated to first 31 characters.";

const char* const c_tokenPhase = "%PHASE%";
const char* const c_tokenSid = "%SID%";
const char* const c_tokenLevel = "%LVL%";
const char* const c_tokenFendral = "%FD%";
const char* const c_tokenSubclient = "%SC%";
const char* const c_tokenJob = "%JOB%";
const char* const c_tokenDate = "%DATE%";
const char* const c_tokenTime = "%TIME%";

// Only the first occurrence is replaced, and an absent token leaves the text as it was:
// "%SID%_%SID%" with SID "X" becomes "X_%SID%".
void ReplaceFirst(std::string& text, const char* token, const std::string& value)
{
    const std::string key(token);
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
}

bool Has(const std::string& text, const char* token) { return text.find(token) != std::string::npos; }

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 64-byte buffer, which vsnprintf cuts and terminates. The callers format only
// numbers, and those fit: at most 16 hex digits or 20 decimal characters.
std::string Printed(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The subclient's name, or false when the application manager has no such subclient.
bool SubclientName(long long fendralId, long long subclientId, std::string& name)
{
    // The unique_ptr deletes the returned subclient when the function returns.
    ApplicationId appId(fendralId, subclientId);
    std::unique_ptr<Subclient> subclient(appId.getSubclient());
    if (!subclient)
        return false;
    // The tag only labels the backup sets, and naming has no failure to report.
    subclient->getSubclientName(name);
    return true;
}

}  // namespace

// Drops characters rather than escaping them: "O'R;a" becomes "ORa".
std::string RmanNaming::TagSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '"' || c == ';' || ascii::IsControl(u))
            continue;
        out += c;
    }
    return out;
}

void RmanNaming::ExpandTag(std::string& tag, const TagValues& values, long long time, bool localTime, EvEvent& event,
                           const char* logTag)
{
    const std::string original = tag;
    ORA_DEBUG_LVL(event, logTag, 2, " formatted tagString %s time [%lld] client = [%s] ", original, time,
                  localTime ? "true" : "false");
    ORA_DEBUG_LVL(event, logTag, 2, "user specified tag :  %s", original);

    const int64_t seconds = time;
    struct tm fields = {};
    // Holds whether the conversion returned non-null, that is, whether it filled `fields`.
    const bool broken = (localTime ? KY_localtime(&seconds, &fields) : KY_gmtime(&seconds, &fields)) != nullptr;

    // Each token is looked up in the text expanded so far. So a SID or subclient name holding a
    // later token, such as SID "A%JOB%" with job 7, yields "A7".
    ReplaceFirst(tag, c_tokenPhase, values.dataPhase ? "DATA" : "LOG");
    if (values.hasSid)
        ReplaceFirst(tag, c_tokenSid, TagSafe(values.sid));
    ReplaceFirst(tag, c_tokenLevel, values.backupLevel == KYBKPLEVEL_FULL ? "FULL" : "INCR");
    // The Fendral lookup runs only when the tag asks for it.
    if (Has(tag, c_tokenFendral)) {
        uint64_t number = 0;
        // An unknown Fendral stands as 0: the tag only labels the backup sets.
        KYFendral(values.fendralId).getFendralNumber(number);
        // The number is printed in upper-case hex: 255 becomes "FF".
        ReplaceFirst(tag, c_tokenFendral, Printed("%" PRIX64, number));
    }
    std::string subclientName;
    // Without such a subclient, "%SC%" stays in the tag.
    if (Has(tag, c_tokenSubclient) && SubclientName(values.fendralId, values.subclientId, subclientName))
        ReplaceFirst(tag, c_tokenSubclient, TagSafe(subclientName));
    ReplaceFirst(tag, c_tokenJob, Printed("%lld", values.jobId));
    // A time the calendar cannot hold leaves the date and time tokens in place.
    if (broken) {
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets: January prints "01".
        ReplaceFirst(tag, c_tokenDate,
                     Printed("%04d%02d%02d", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday));
        ReplaceFirst(tag, c_tokenTime, Printed("%02d%02d%02d", fields.tm_hour, fields.tm_min, fields.tm_sec));
    }

    if (tag.size() > c_maxTagLength) {
        // A long format or tag is cut, not the words that say what becomes of it.
        char message[c_messageSize];
        // The same report goes out as the event's arguments, as a major event and as an error
        // line.
        const Shown report = ShownText::KeepComposed(
            message,
            [](const Shown& format, const Shown& expanded) { return ORA_SHOWN(c_tagTooLong, format, expanded); },
            original, tag);
        ORA_EVENT_ARGS(event, report);
        event.MajorEvent(c_tagTooLongEvent, 0, 0);
        ORA_ERROR(event, logTag, "%s", report);
        // Keeps the first 31 bytes: a 40-byte tag loses its last 9.
        tag.resize(c_maxTagLength);
    }
    ORA_DEBUG_LVL(event, logTag, 2, "Replaced tagString %s ", tag);
}

bool RmanNaming::ReadPieceSetting(const char* name, bool view, std::string& value)
{
    char buffer[c_settingSize] = {};
    // At most 256 bytes are read, so the zeroed last byte keeps the buffer terminated; any nonzero
    // return counts as not configured.
    if (GetRegistryItemValue(name, buffer, c_settingSize - 1, nullptr, view, nullptr) != 0)
        return false;
    value = buffer;
    return true;
}

bool RmanNaming::PieceFormatDisabled(bool view)
{
    std::string flag;
    if (!ReadPieceSetting(c_disableValue, view, flag))
        return false;
    // Only the first character counts: "Yes" and "y" disable the format, while an empty value or
    // "N" does not.
    return !flag.empty() && (flag[0] == 'Y' || flag[0] == 'y');
}

std::string RmanNaming::ReplaceJobIdMarkers(const std::string& format, long long jobId)
{
    const std::string marker(c_jobIdMarker);
    const std::string id = std::to_string(jobId);
    std::string out = format;
    // The search resumes after the inserted id, so it is never scanned again:
    // "a<KYJOBID>b<KYJOBID>" with id 12 becomes "a12b12".
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + id.size()))
        out.replace(at, marker.size(), id);
    return out;
}

std::string RmanNaming::DefaultPieceFormat(bool preview, long long jobId)
{
    // A preview gives "<KYJOBID>_%d_%U"; otherwise job 42 gives "42_%d_%U".
    return (preview ? std::string(c_jobIdMarker) : std::to_string(jobId)) + c_pieceSuffix;
}
