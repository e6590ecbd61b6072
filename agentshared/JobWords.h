#pragma once

#include <cstddef>

class EvEvent;

namespace oraagent {

// Walks an agent's command line; a word that takes a value consumes the next
// one, whatever it is. A null word reads as an empty one.
class ArgWords {
public:
    ArgWords(int argc, char** argv) : m_argc(argc), m_argv(argv), m_index(-1) {}
    // The next word, or null after the last.
    const char* Next()
    {
        if (m_index + 1 >= m_argc)
            return nullptr;
        ++m_index;
        return m_argv[m_index] ? m_argv[m_index] : "";
    }
    // Hands the last word back, to be read as a word of its own.
    void Back() { --m_index; }

private:
    int m_argc;
    char** m_argv;
    int m_index;
};

// Numbers of the words: decimal, leading blanks and a sign allowed, digits up
// to the first other character, 0 without digits; out-of-range values saturate.
long long WordNumber64(const char* word);
int WordNumber32(const char* word);

// What a word that both agents read the same way sets. Each agent stores it
// where it keeps that setting (the context or its own members).
enum class JobSetting {
    Help,                // "?", "-help": no run
    ServerName,          // "-vh"
    ClientName,          // "-cn"
    JobManagerToken,     // "-jt"
    Streams,             // "-ms", "-numstreams"
    ClientId,            // "-cl"
    InstanceId,          // "-ins"
    AppType,             // "-at"
    SelectiveOnline,     // "-selonline" streams:group
    AppIds,              // "-a" fendralId:subclientId
    JobId,               // "-j"
    OraBackupMode,       // "-bal"
    CopyPrecedence,      // "-rcp"
    RestorePhase,        // "-p": read as one of the three phases below
    ControlFileRestore,  // "-p" 1
    DataRestore,         // "-p" 2
    TableRestore,        // "-p" 3, "-tr"
    BackupLevel,         // "-t"
    DataPhase,           // "-data"
    LogsPhase,           // "-logs"
    VersionQuery,        // "-version"
    Restart,             // "-restart"
    RacToken,            // "-rac"
    RacOneNode,          // "-racOne", non-zero number
    PolicyManagedRac,    // "-pm", non-zero number
    CommandTool,         // "-vexcmd", "-vexcmdoracle"
    Snapshot,            // "-snap"
    SnapJobId,           // "-snapJID"
    DataMoverHost,       // "-d" host, "-qh" client id
    TableBrowse,         // "-tc"
    Preview,             // "-PREVIEW"
    Vss,                 // "-vss"
    AutoDiscover,        // "-autodiscover"
    DfFlag,              // "-df"
};

// How a word's value is read before its setting gets it.
enum class WordValue {
    None,            // no value; the setting is a flag
    Text,            // the word as it stands
    Number32,        // a 32-bit number, widened with its sign
    Number64,        // a 64-bit number
    Phase,           // a 32-bit number naming a restore phase (1, 2, 3; others: nothing)
    ColonPair,       // "first:second", each a 32-bit number
    Level,           // a 32-bit backup level; SEL_ONLINE_FULL reads as FULL
    DataMoverClient  // a client id whose mangled network host name is the value
};

struct SharedJobWord {
    const char* word;
    WordValue value;
    JobSetting setting;
};

// The words both agents share, exact and case-sensitive.
extern const SharedJobWord g_sharedJobWords[];
extern const size_t g_sharedJobWordCount;

// What a setting gets: the word that set it, its value (or the resolved host
// name; null for a flag), the value's number and, for a colon pair, the second
// number.
struct JobWordValue {
    const char* word;
    const char* text;
    long long number;
    long long second;
};

// One agent's reading of its command line: the shared words it knows, where it
// stores them, and its own words.
class JobWordReader {
public:
    virtual ~JobWordReader() = default;
    // A shared word whose setting the reader does not know is skipped like
    // any unknown word, and its value is then read as a word.
    virtual bool Takes(JobSetting setting) const = 0;
    // False fails the scan.
    virtual bool Set(JobSetting setting, const JobWordValue& value) = 0;
    // A word outside the shared table, which may consume values from
    // `words`; false fails the scan. Words the reader does not know are skipped.
    virtual bool Own(const char* word, ArgWords& words) = 0;
};

// Reads every word from word 0 on: the shared table first, then the reader's
// own words. False as soon as a word fails the scan, asks for help or lacks its
// value; what earlier words set stays. Lines of the shared words go to `event`
// under `tag`.
bool ReadJobWords(int argc, char** argv, JobWordReader& reader, EvEvent& event, const char* tag);

// The "-a" ids are valid when the Fendral id is set and, outside a restore or
// cross-check job mode, the subclient id too.
bool AppIdsValid(long long fendralId, long long subclientId, unsigned long long jobMode);

}  // namespace oraagent
