#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class EvEvent;

// The names an agent gives RMAN for a backup: the tag expanded from the user's
// template and the backup-piece format. Both agent classes use it; each hands
// in its own values, so nothing here reads an agent's members.
class RmanNaming {
public:
    // RMAN refuses longer tags.
    static constexpr size_t c_maxTagLength = 31;
    // The event that reports a tag cut to the limit.
    static constexpr int32_t c_tagTooLongEvent = 0x12000042;
    // Stands for the job id in a custom format and in a preview run's default.
    static const char* const c_jobIdMarker;  // "<KYJOBID>"

    // What the tag tokens stand for.
    struct TagValues {
        bool dataPhase = false;  // "%PHASE%": DATA, else LOG
        bool hasSid = false;     // without a SID "%SID%" stays in the tag
        std::string sid;
        int backupLevel = 0;        // "%LVL%": 1 FULL, else INCR
        long long fendralId = 0;    // "%FD%": looked up as its number
        long long subclientId = 0;  // "%SC%": the subclient's name, with fendralId
        long long jobId = 0;        // "%JOB%"
    };

    // Expands the template held in `tag` in place: each token, in its order,
    // replaced once where it first occurs in the text expanded so far; the date
    // and time of `time` in UTC, or in local time with `localTime`. A result
    // longer than the limit is reported on `event` (c_tagTooLongEvent and an
    // error line under `logTag`) and cut to the limit.
    static void ExpandTag(std::string& tag, const TagValues& values, long long time, bool localTime, EvEvent& event,
                          const char* logTag);

    // A SID or subclient name as it may stand in a tag: executables put the tag
    // into an RMAN literal, so quotes, semicolons and control characters are
    // dropped; every other character stays.
    static std::string TagSafe(const std::string& text);

    // Whether the configuration turns the backup-piece format off
    // ("sDisableBackupPieceFormat" beginning with Y or y), read in the given view.
    static bool PieceFormatDisabled(bool view);
    // A backup-piece setting read by name (no section) in the given view, at
    // most 256 bytes; false when it is not configured.
    static bool ReadPieceSetting(const char* name, bool view, std::string& value);
    // Every "<KYJOBID>" replaced with the job id.
    static std::string ReplaceJobIdMarkers(const std::string& format, long long jobId);
    // The job id (or, in a preview, the marker) followed by RMAN's _%d_%U.
    static std::string DefaultPieceFormat(bool preview, long long jobId);
};
