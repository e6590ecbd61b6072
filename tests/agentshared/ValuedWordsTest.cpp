// Every reader of an agent's command line walks it by the one table of words
// that take values: the context factory, the newer agent's option reader, the
// older agent's reader, the start-up's control-host scan of each agent, and a
// RAC node's option line. A value is a value to all of them, whatever it
// says: one that is a job word or an option changes nothing but the setting
// of the word it belongs to.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "agent/OraAgentBase20JobWords.h"
#include "agentshared/JobWords.h"
#include "common/ValuedWords.h"
#include "contexts/RacContext.h"
#include "contexts/RacOptionLine.h"
#include "tests/agentshared/BothAgents.h"

namespace {

const char* const c_scanSig = "test";
// The words each value below would be read as, were it read as a word: a job
// word, options that take a value of their own, and the control host's word.
const char* const c_trickyValues[] = {"BACKUP", "RESTORE", "-j", "-vm", "-hn"};
const char* const c_plainValue = "plain";
// Where a reading shows the value itself, it shows this instead, so that
// readings with different values compare.
const char* const c_valueMark = "<value>";
// The words on each side of the word under test: a job word before, and
// after it options that each reader reads, which a value read as a word
// would consume or change.
const std::vector<std::string> c_before = {"BROWSE"};
const std::vector<std::string> c_after = {"-restart", "-data", "-hn", "hostA", "-cn",
                                          "clientA",  "-j",    "77",  "-vm",   "vmA"};

std::string Hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

// The program name and the words, alive for the reading.
class ArgvLine {
public:
    explicit ArgvLine(const std::vector<std::string>& words) : m_texts{"agent"}
    {
        m_texts.insert(m_texts.end(), words.begin(), words.end());
        for (auto& text : m_texts)
            m_argv.push_back(&text[0]);
    }
    int argc() const { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }
    // The words as a RAC node's option line holds them.
    std::string OptionLine() const
    {
        std::string line;
        for (size_t i = 1; i < m_texts.size(); ++i)
            line += " " + m_texts[i];
        return line;
    }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

// What each reader made of a line: "reader.setting" to what it became.
typedef std::map<std::string, std::string> Reading;

class ValuedWordsTest : public AgentFixture {
protected:
    // Every reader's reading of `words`, with `value` (unless empty) shown as
    // c_valueMark.
    Reading ReadAll(const std::vector<std::string>& words, const std::string& value)
    {
        Reading r;
        ArgvLine line(words);

        oraagent::JobWordValues v;
        r["factory.ok"] = std::to_string(oraagent::ScanJobWords(line.argc(), line.argv(), event, c_scanSig, v));
        r["factory.mode"] = Hex(v.jobMode);
        r["factory.jobId"] = std::to_string(v.jobId);
        r["factory.client"] = v.clientName;
        r["factory.server"] = v.vhName;
        r["factory.vm"] = v.vmName;

        TestAgent newer;
        auto* rac = new RacContext();
        newer.m_context.reset(rac);
        rac->SetEvent(&event);
        rac->AllocateContextPrivate();
        rac->SetAppType(KY_APPTYPE_ORACLE_RAC);
        rac->SetJobMode(v.jobMode);
        rac->SetRestartMode(false);
        r["newer.ok"] = std::to_string(newer.ParseArgs(line.argc(), line.argv()) == 0);
        r["newer.restart"] = std::to_string(rac->GetRestartMode());
        r["newer.client"] = rac->GetClientName();
        r["newer.vm"] = rac->GetVMName();
        r["newer.token"] = rac->GetJMToken();
        r["newer.streams"] = std::to_string(rac->GetStreams());

        TestLegacyAgent older;
        older.SetEvent(&event);
        r["older.ok"] = std::to_string(older.ParseArgs(line.argc(), line.argv()) == 0);
        r["older.mode"] = Hex(older.m_initArgs.jobMode);
        r["older.jobId"] = std::to_string(older.m_initArgs.jobId);
        r["older.restart"] = std::to_string(older.m_restart);
        r["older.data"] = std::to_string(older.m_dataBackup);
        r["older.client"] = older.m_clientName;
        r["older.vm"] = older.m_initArgs.vmName;
        r["older.token"] = older.m_jmToken;
        r["older.byJobManager"] = std::to_string(older.m_startedByJobManager);

        const char* newerHost = oraagent::FirstWordValue(line.argc(), line.argv(), {"-mhn", "-hn"});
        const char* olderHost = oraagent::FirstWordValue(line.argc(), line.argv(), {"-hn"});
        r["newer.controlHost"] = newerHost ? newerHost : "(none)";
        r["older.controlHost"] = olderHost ? olderHost : "(none)";

        const std::string optionLine = line.OptionLine();
        for (const char* option : {" -j ", " -vm "}) {
            racutil::OptionValue found;
            r[std::string("racLine") + option] =
                racutil::FindOptionValue(optionLine, option, found)
                    ? optionLine.substr(found.valuePos, found.valueEnd - found.valuePos)
                    : "(none)";
        }
        for (auto& entry : r)
            if (!value.empty() && entry.second == value)
                entry.second = c_valueMark;
        return r;
    }

    static std::vector<std::string> With(const std::string& word, const std::string& value)
    {
        std::vector<std::string> words = c_before;
        words.push_back(word);
        words.push_back(value);
        words.insert(words.end(), c_after.begin(), c_after.end());
        return words;
    }
};

// Each word that takes a value, followed by a value that is a job word or an
// option: every reader reads the line as it reads it with a plain value.
TEST_F(ValuedWordsTest, AValueIsNoWordToAnyReader)
{
    for (const char* word : ValuedWords::Words()) {
        const Reading plain = ReadAll(With(word, c_plainValue), c_plainValue);
        for (const char* value : c_trickyValues) {
            SCOPED_TRACE(std::string(word) + " " + value);
            const Reading tricky = ReadAll(With(word, value), value);
            for (const auto& seen : plain)
                EXPECT_EQ(tricky.at(seen.first), seen.second) << seen.first;
        }
    }
}

// A line's own words each reader still reads: the plain line of the table
// above is read in full, so a reading that loses its words shows.
TEST_F(ValuedWordsTest, ThePlainLineIsReadInFull)
{
    const Reading r = ReadAll(With("-cl", "9"), "9");
    const std::map<std::string, std::string> expected = {
        {"factory.ok", "1"},
        {"factory.jobId", "77"},
        {"factory.client", "clientA"},
        {"factory.vm", "vmA"},
        {"newer.ok", "1"},
        {"newer.restart", "1"},
        {"newer.client", "clientA"},
        {"newer.vm", "vmA"},
        {"older.ok", "1"},
        {"older.restart", "1"},
        {"older.data", "1"},
        {"older.jobId", "77"},
        {"older.client", "clientA"},
        {"older.vm", "vmA"},
        {"newer.controlHost", "hostA"},
        {"older.controlHost", "hostA"},
        {"racLine -j ", "77"},
        {"racLine -vm ", "vmA"},
    };
    for (const auto& setting : expected)
        EXPECT_EQ(r.at(setting.first), setting.second) << setting.first;
    EXPECT_EQ(r.at("factory.mode"),
              Hex(OraBaseContext::eJmListing | OraBaseContext::eJmIndexBrowse | OraBaseContext::eJmDataPhase));
}

// The lines that showed the fault, each reader's answer beside them.
TEST_F(ValuedWordsTest, ValuesNamedAfterWordsChangeNothing)
{
    const struct {
        const char* what;
        std::vector<std::string> words;
        const char* setting;
        std::string expected;
    } cases[] = {
        {"a RAC instance named BACKUP in a restore",
         {"RESTORE", "12", "13", "-racins", "BACKUP"},
         "factory.mode",
         Hex(OraBaseContext::eJmRestore)},
        {"a token RESTORE in a backup, factory",
         {"BACKUP", "-jt", "RESTORE"},
         "factory.mode",
         Hex(OraBaseContext::eJmBackup)},
        {"a token RESTORE in a backup, older agent",
         {"BACKUP", "-jt", "RESTORE", "5", "6"},
         "older.mode",
         Hex(OraBaseContext::eJmBackup)},
        {"a job id -vm, newer agent", {"-j", "-vm", "-vm", "vmA"}, "newer.vm", "vmA"},
        {"a VM named -hn, control host", {"-vm", "-hn", "-hn", "hostA"}, "newer.controlHost", "hostA"},
        {"a VM named -hn, older control host", {"-vm", "-hn", "-hn", "hostA"}, "older.controlHost", "hostA"},
        {"a control host BACKUP, factory",
         {"BROWSE", "-hn", "BACKUP"},
         "factory.mode",
         Hex(OraBaseContext::eJmListing | OraBaseContext::eJmIndexBrowse)},
        {"a main control host RESTORE, older agent",
         {"BACKUP", "-mhn", "RESTORE", "5", "6"},
         "older.mode",
         Hex(OraBaseContext::eJmBackup)},
        {"a cross-check script -j, RAC option line",
         {"-cn", "x", "-runcrosscheck", "-script", "-j", "-j", "5"},
         "racLine -j ",
         "5"},
        {"a value -j of the older agent's own word, factory", {"-mav", "-j", "-j", "5"}, "factory.jobId", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.words, "").at(c.setting), c.expected);
    }
}

// The readers' shared words take exactly the values the table gives them.
TEST(ValuedWordsTable, SharedWordsTakeTheTablesValues)
{
    for (size_t i = 0; i < oraagent::c_sharedJobWordCount; ++i) {
        const oraagent::SharedJobWord& shared = oraagent::c_sharedJobWords[i];
        SCOPED_TRACE(shared.word);
        EXPECT_EQ(ValuedWords::Most(shared.word), shared.value == oraagent::WordValue::None ? 0u : 1u);
    }
}

}  // namespace
