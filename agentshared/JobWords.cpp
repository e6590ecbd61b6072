/*
 * Reads an agent's command line using a table of words both agents share. Each shared word's value
 * is converted according to its WordValue kind and handed to the agent's JobWordReader. ArgWords
 * asks ValuedWords::After how many following entries belong to the current word, so a value is
 * never read as a word. ReadJobWords looks each word up in the shared table: a word the reader
 * takes goes through ReadShared, and everything else goes to the reader's Own.
 */
#include "agentshared/JobWords.h"

#include <cstring>
#include <string>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentWords.h"
#include "agentshared/ColonValue.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ValuedWords.h"
#include "common/WordNumber.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "jobmgr/KYBkpJobClient.h"

namespace oraagent {

namespace {

const int c_phaseControlFile = 1;
const int c_phaseData = 2;
const int c_phaseTable = 3;

typedef JobSetting S;
typedef WordValue V;

const SharedJobWord* FindShared(const char* word)
{
    // A linear, exact search that returns the first match; aliases such as "-ms" and "-numstreams"
    // are separate entries with the same setting.
    for (size_t i = 0; i < c_sharedJobWordCount; ++i)
        if (std::strcmp(word, c_sharedJobWords[i].word) == 0)
            return &c_sharedJobWords[i];
    return nullptr;
}

const int c_bits32 = 32;
const int c_bits64 = 64;

void SayNoNumber(const char* word, EvEvent& event, const char* tag, int bits)
{
    ORA_ERROR(event, tag, "the value of %s is not a %d-bit decimal number", word, bits);
}

// Reads the value of a shared word and hands it to its setting.
bool ReadShared(const SharedJobWord& shared, ArgWords& words, JobWordReader& reader, EvEvent& event, const char* tag)
{
    // Help answers false, which stops the whole scan.
    if (shared.setting == S::Help)
        return false;
    // number and second stay 0 unless the value's kind fills them in.
    JobWordValue value = {shared.word, nullptr, 0, 0};
    // A flag is set with a null text, and the line is not read further.
    if (shared.value == V::None)
        return reader.Set(shared.setting, value);
    // A word whose value is missing from the line fails the scan.
    if (!(value.text = words.Next()))
        return false;
    switch (shared.value) {
    case V::None:
    case V::Text:
        break;
    case V::Number32: {
        int number = 0;
        // A bad number has already been reported by ValueNumber32; answering true drops just this
        // word and lets the scan go on.
        if (!ValueNumber32(shared.word, value.text, number, event, tag))
            return true;
        value.number = number;
        break;
    }
    case V::Number64:
        if (!ValueNumber64(shared.word, value.text, value.number, event, tag))
            return true;
        break;
    case V::Phase: {
        int phase = 0;
        if (!ValueNumber32(shared.word, value.text, phase, event, tag))
            return true;
        value.number = phase;
        // The RestorePhase setting itself is never set. "-p 2" sets DataRestore with number 2, and
        // a phase such as 4 is dropped without a message.
        if (phase == c_phaseControlFile)
            return reader.Set(S::ControlFileRestore, value);
        if (phase == c_phaseData)
            return reader.Set(S::DataRestore, value);
        if (phase == c_phaseTable)
            return reader.Set(S::TableRestore, value);
        return true;
    }
    case V::ColonPair: {
        const ColonValue pair(value.text);
        // An unreadable pair is reported, and the setting still gets whatever First and Second
        // give back.
        if (pair.Unread())
            SayNoNumber(shared.word, event, tag, c_bits32);
        value.number = pair.First();
        value.second = pair.Second();
        break;
    }
    case V::Level: {
        int level = 0;
        if (!ValueNumber32(shared.word, value.text, level, event, tag))
            return true;
        value.number = level;
        if (value.number == KYBKPLEVEL_SEL_ONLINE_FULL) {
            ORA_DEBUG(event, tag, "Changed m_backupLevel from SEL_ONLINE_FULL to FULL.");
            value.number = KYBKPLEVEL_FULL;
        }
        break;
    }
    case V::DataMoverClient: {
        long long clientId = 0;
        if (!ValueNumber64(shared.word, value.text, clientId, event, tag))
            return true;
        std::string mangled;
        // A negative answer fails the scan, zero drops the word, and anything else hands over the
        // host name.
        const int found = AgentNames::DataMoverHostName(static_cast<unsigned long long>(clientId), mangled);
        if (found < 0) {
            ORA_ERROR(event, tag, "Query of data mover client [%s] failed", value.text);
            return false;
        }
        if (found == 0)
            return true;
        // text points into `mangled`, which lives only until this function returns, so Set must
        // copy it if it wants to keep it.
        value.text = mangled.c_str();
        return reader.Set(shared.setting, value);
    }
    }
    return reader.Set(shared.setting, value);
}

}  // namespace

// clang-format off
const SharedJobWord c_sharedJobWords[] = {
    {"?",             V::None,            S::Help},
    {"-help",         V::None,            S::Help},
    {"-vh",           V::Text,            S::ServerName},
    {"-cn",           V::Text,            S::ClientName},
    {agentword::c_jobTokenWord, V::Text, S::JobManagerToken},
    {"-ms",           V::Number64,        S::Streams},
    {"-numstreams",   V::Number64,        S::Streams},
    {"-cl",           V::Number32,        S::ClientId},
    {"-ins",          V::Number32,        S::InstanceId},
    {"-at",           V::Number32,        S::AppType},
    {"-selonline",    V::Text,            S::SelectiveOnline},
    {"-a",            V::ColonPair,       S::AppIds},
    {"-j",            V::Number64,        S::JobId},
    {"-bal",          V::Number32,        S::OraBackupMode},
    {"-rcp",          V::Number32,        S::CopyPrecedence},
    {"-p",            V::Phase,           S::RestorePhase},
    {"-t",            V::Level,           S::BackupLevel},
    {agentword::c_dataPhaseWord, V::None, S::DataPhase},
    {agentword::c_logsPhaseWord, V::None, S::LogsPhase},
    {"-version",      V::None,            S::VersionQuery},
    {"-restart",      V::None,            S::Restart},
    {"-rac",          V::Number32,        S::RacToken},
    {"-racOne",       V::Number32,        S::RacOneNode},
    {"-pm",           V::Number32,        S::PolicyManagedRac},
    {"-vexcmd",       V::None,            S::CommandTool},
    {"-vexcmdoracle", V::None,            S::CommandTool},
    {"-snap",         V::None,            S::Snapshot},
    {"-snapJID",      V::Number64,        S::SnapJobId},
    {"-d",            V::Text,            S::DataMoverHost},
    {"-qh",           V::DataMoverClient, S::DataMoverHost},
    {"-tc",           V::None,            S::TableBrowse},
    {"-tr",           V::None,            S::TableRestore},
    {"-PREVIEW",      V::None,            S::Preview},
    {"-vss",          V::None,            S::Vss},
    {"-autodiscover", V::None,            S::AutoDiscover},
    {"-df",           V::None,            S::DfFlag},
};
// clang-format on
const size_t c_sharedJobWordCount = sizeof(c_sharedJobWords) / sizeof(c_sharedJobWords[0]);

const char* ArgWords::NextWord()
{
    // If "-j" at index 3 has one value, After answers 1: m_last becomes 4 and m_read 3, and the
    // next call starts at 5.
    const int at = m_last + 1;
    if (at >= m_argc)
        return nullptr;
    m_last = at + static_cast<int>(ValuedWords::After(m_argv, static_cast<size_t>(m_argc), static_cast<size_t>(at)));
    m_read = at;
    return At(at);
}

const char* ArgWords::Next()
{
    // Values stop at m_last even when the line goes on, so a word never gets more values than the
    // table gives it.
    if (m_read >= m_last)
        return nullptr;
    return At(++m_read);
}

bool ReadJobWords(int argc, char** argv, JobWordReader& reader, EvEvent& event, const char* tag)
{
    ArgWords words(argc, argv);
    const char* word = nullptr;
    while ((word = words.NextWord()) != nullptr) {
        const SharedJobWord* shared = FindShared(word);
        // A shared word the reader does not take goes to Own like any unknown word, with its
        // values still skipped by ArgWords.
        const bool ok = shared && reader.Takes(shared->setting) ? ReadShared(*shared, words, reader, event, tag)
                                                                : reader.Own(word, words);
        if (!ok)
            return false;
    }
    return true;
}

const char* FirstWordValue(int argc, char** argv, std::initializer_list<const char*> names)
{
    ArgWords words(argc, argv);
    // Only word positions are compared, so a name that appears as another word's value is never
    // matched.
    for (const char* word = nullptr; (word = words.NextWord()) != nullptr;)
        for (const char* name : names)
            if (std::strcmp(word, name) == 0)
                return words.Next();
    return nullptr;
}

bool ValueNumber64(const char* word, const char* value, long long& number, EvEvent& event, const char* tag)
{
    if (WordNumber64(value, number))
        return true;
    SayNoNumber(word, event, tag, c_bits64);
    return false;
}

bool ValueNumber32(const char* word, const char* value, int& number, EvEvent& event, const char* tag)
{
    if (WordNumber32(value, number))
        return true;
    SayNoNumber(word, event, tag, c_bits32);
    return false;
}

bool NumberWordReader::Number64(const char* word, const char* value, long long& number) const
{
    return ValueNumber64(word, value, number, m_numberEvent, m_numberTag);
}

bool NumberWordReader::Number32(const char* word, const char* value, int& number) const
{
    return ValueNumber32(word, value, number, m_numberEvent, m_numberTag);
}

bool AppIdsValid(long long fendralId, long long subclientId, unsigned long long jobMode)
{
    const bool restoreOrCrossCheck = (jobMode & (OraBaseContext::eJmRestore | OraBaseContext::eJmCrossCheck)) != 0;
    // Fendral id 5 with subclient 0 is valid in a restore or cross-check mode and invalid in a
    // backup; a Fendral id of 0 is always invalid.
    return fendralId != 0 && (subclientId != 0 || restoreOrCrossCheck);
}

}  // namespace oraagent
