#pragma once

#include <cstddef>
#include <initializer_list>

class EvEvent;

namespace oraagent {

// Walks an agent's command line by the one table of words that take values
// (ValuedWords): each word comes with the values the table gives it, and
// those are never read as words, whether the reader takes the word or not.
// A null word reads as an empty one.
class ArgWords {
public:
    ArgWords(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    // The next word, past the values of the one before; null after the last.
    const char* NextWord();
    // The current word's next value; null when the table gives it no more.
    const char* Next();
    // Whether the line ends with the current word's values (a value the
    // line lacks, rather than one the table does not give the word).
    bool AtEnd() const { return m_last + 1 >= m_argc; }

private:
    const char* At(int index) const { return m_argv[index] ? m_argv[index] : ""; }

    int m_argc;
    char** m_argv;
    int m_last = -1;  // the current word's last value (the word, without one)
    int m_read = -1;  // the word or value handed out last
};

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
extern const SharedJobWord c_sharedJobWords[];
extern const size_t c_sharedJobWordCount;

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
    // any unknown word, its value with it.
    virtual bool Takes(JobSetting setting) const = 0;
    // False fails the scan.
    virtual bool Set(JobSetting setting, const JobWordValue& value) = 0;
    // A word outside the shared table, whose values it reads from `words`
    // (as many as the table gives it); false fails the scan. Words the reader
    // does not know are skipped, their values with them.
    virtual bool Own(const char* word, ArgWords& words) = 0;
};

// A reader whose own words' numbers are read as ValueNumber64 and
// ValueNumber32 read them, said on the reader's event under its tag.
class NumberWordReader : public JobWordReader {
protected:
    NumberWordReader(EvEvent& event, const char* tag) : m_numberEvent(event), m_numberTag(tag) {}
    bool Number64(const char* word, const char* value, long long& number) const;
    bool Number32(const char* word, const char* value, int& number) const;

private:
    EvEvent& m_numberEvent;
    const char* m_numberTag;
};

// Reads every word from word 0 on, stepping over values by the one table:
// the shared words first, then the reader's own words. False as soon as a word fails the scan, asks for help or lacks
// its value; what earlier words set stays. Lines of the shared words go to `event` under `tag`.
bool ReadJobWords(int argc, char** argv, JobWordReader& reader, EvEvent& event, const char* tag);

// The value of the first word on the line that is one of `names` (a word, not
// another word's value); null when there is none or it lacks its value.
const char* FirstWordValue(int argc, char** argv, std::initializer_list<const char*> names);

// The value of `word` read whole as a number (common/WordNumber.h). A value
// that is none is said on `event` under `tag`, by the word alone (the value
// may be another word's, such as the job-manager token), and `number` stays
// as it was: false.
bool ValueNumber64(const char* word, const char* value, long long& number, EvEvent& event, const char* tag);
bool ValueNumber32(const char* word, const char* value, int& number, EvEvent& event, const char* tag);

// The "-a" ids are valid when the Fendral id is set and, outside a restore or
// cross-check job mode, the subclient id too.
bool AppIdsValid(long long fendralId, long long subclientId, unsigned long long jobMode);

}  // namespace oraagent
