#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KYJobClient;
class RmanPieceStore;

// The texts both agents send to the Oracle information library after a
// backup, the reading of its answers, and the rules the two agents share
// around them. Names and SCNs come from Oracle and the job's records, so
// nothing goes into a request that could change what the request asks.
class OraInfoText {
public:
    // The two ten-entry environment lists handed to the library; the entries
    // are filled with malloc'ed texts and released here with free().
    struct EnvLists {
        static const int c_size = 10;
        char* names[c_size] = {};
        char* values[c_size] = {};
        EnvLists() = default;
        EnvLists(const EnvLists&) = delete;
        EnvLists& operator=(const EnvLists&) = delete;
        ~EnvLists();
    };

    // An answer of a date, optionally followed by a comma and a number.
    struct DatedAnswer {
        std::string date;        // the text before the first comma, or the whole answer
        std::string rest;        // the text after the first comma
        bool hasNumber = false;  // the rest begins with a decimal digit
        unsigned long long number = 0;
    };
    static DatedAnswer SplitDate(const std::string& answer);

    // The size request's answer: data size, a comma, maximum size. Each is
    // read as strtoull reads it (leading blanks, then digits; none: 0, too
    // large: the largest), except that a negative number is no size and reads
    // 0 instead of wrapping to 2^64 minus it. False, both 0, without a comma.
    struct Sizes {
        unsigned long long data = 0;
        unsigned long long max = 0;
    };
    static bool SplitSizes(const std::string& answer, Sizes& sizes);

    // Seconds read from an answer are the UTC fields of the moment; the
    // library wants them taken as local time.
    static unsigned long long UtcFieldsAsLocal(unsigned long long seconds);
    // The current local time as ctime writes it (24 characters and a newline).
    static std::string LocalCtime();

    // A name can be put between single quotes when it holds none itself.
    static bool IsQuotable(const std::string& name);
    // An SCN is a decimal number and nothing else.
    static bool IsScn(const std::string& scn);

    // "V <scn>", or "W O" for an empty SCN; false for any other SCN.
    static bool BackupTimeRequest(const std::string& scn, std::string& request);
    // "R " and the quoted pieces of the store, a newline before every fourth;
    // without pieces (or with useOnlyLast) the last archive file alone. False,
    // with `refused` naming it, when a name holds a single quote. `count` is
    // the list's counter (1 + the pieces added).
    static bool ArchDateRequest(const RmanPieceStore* store, int iterateCount, const std::string& lastArchName,
                                std::string& request, int& count, std::string& refused);
    // "Q <name>"; false for a name with a single quote.
    static bool LevelRequest(const std::string& name, std::string& request);

    // The next-change request of a backup.
    struct BackupKind {
        bool rac = false;
        bool logOnly = false;  // logs phase and no snapshot
        bool snapshot = false;
        bool offline = false;
    };
    static const char* NextChangeRequest(const BackupKind& kind);
    // The older agent's choice: no snapshot request, and every RAC backup that
    // is not log-only asks "H O".
    static const char* LegacyNextChangeRequest(const BackupKind& kind);

    // Stands between the date and the next change of the backup parameters.
    static constexpr char c_parameterSeparator = 0x12;
    // The date, the separator and the next change, cut to size - 1 characters.
    static std::string BackupParameters(const std::string& date, const std::string& nextChange, size_t size);

    // True when the job id stands in the name as a whole decimal number (no
    // digit right before or after it); a job id of 0 or less names nothing.
    static bool NamesJob(const std::string& name, long long jobId);

    // The RMAN level an answer gives: trimmed, read as a decimal integer.
    static int ReadLevel(const std::string& answer);

    // The job manager's global parameter that asks for the level conversion
    // of a third-party job: set and not 0.
    static bool ConvertLevelAsked();
    // The environment's word on the level: true when "KyOraBkpLvl" is exactly
    // "1"; `value` receives what the variable holds.
    static bool EnvAsksIncremental(std::string& value);

    // A failed request's Oracle error code becomes the job's pending reason,
    // when there is a job client and the code is not 0.
    static void ReportOraError(KYJobClient* client, int64_t oraErrCode);
};
