// The words both agents share, read by each agent: the same words give the same
// settings, fail alike and log alike. One table runs over both agent classes;
// each kind's adapter reads a line as that agent does and says what a
// setting became.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "agent/OraAgentBase20JobWords.h"
#include "agentshared/JobWords.h"
#include "contexts/RacContext.h"
#include "tests/agentshared/BothAgents.h"

namespace {

using oraagent::JobSetting;
using oraagent::WordValue;

// The signature string passed to the newer agent's word scan.
const char* const c_sig = "test";
// The mangled host name of the fixture's client 2.
const char* const c_moverHost = "cl1*cl1.example.com*7010*7012";

// A RAC context, so that "-racOne" and "-pm" reach it, with its stored
// settings open to the test.
class SeenRacContext : public RacContext {
public:
    // Exposes stored values RacContext has no public getter for, so Seen can report copy
    // precedence and the RAC token.
    int CopyPrec() const { return m_copyPrec; }
    unsigned long RacToken() const { return m_racInstTokenId; }
};

// The program name and the words that follow it, alive for the reading.
class Line {
public:
    // Index 0 holds "agent" as the program name, as a real command line would, and the words
    // follow.
    explicit Line(const std::vector<const char*>& words) : m_texts{"agent"}
    {
        m_texts.insert(m_texts.end(), words.begin(), words.end());
        // The pointers are taken only after every string is in m_texts, so the vector cannot
        // reallocate later and move the strings they point into; &text[0] gives the writable char*
        // that argv needs.
        for (auto& text : m_texts)
            m_argv.push_back(&text[0]);
    }
    // Counts the program name, so the words {"-cn", "cl9"} give 3.
    int argc() const { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

// Settings print as text so both agents' readings compare as strings: a flag as "1" or "0", and
// Pair(2, 7) as "2:7".
std::string Flag(bool value) { return value ? "1" : "0"; }
std::string Number(long long value) { return std::to_string(value); }
std::string Pair(long long first, long long second) { return Number(first) + ":" + Number(second); }

// What an agent of the kind made of a command line: whether the line was
// read, and what each setting became.
template <class Kind>
class JobWordsOf;

// The newer agent: the context factory's scan, then, as start-up does when
// the factory made a context, option parsing into that context.
template <>
class JobWordsOf<NewerAgent> {
public:
    // A word the factory's scan reads fails the line before any option runs.
    static constexpr bool c_keepsWhatCameBefore = false;

    // The scan runs first; then, as at start-up, a RAC context is made and given the scanned job
    // mode, and ParseArgs runs on the same line only if the scan passed.
    JobWordsOf(const std::vector<const char*>& words, EvEvent& event)
    {
        Line line(words);
        // The scan fills m_values with the instance id, app type, app ids, job id and job mode;
        // false means the line fails before any option is parsed.
        m_ok = oraagent::ScanJobWords(line.argc(), line.argv(), event, c_sig, m_values);
        // The agent owns the context once reset takes it; m_rac is a second pointer that stays
        // valid only while m_agent holds the context.
        auto* rac = new SeenRacContext();
        m_agent.m_context.reset(rac);
        m_rac = rac;
        rac->SetEvent(&event);
        rac->AllocateContextPrivate();
        rac->SetAppType(KY_APPTYPE_ORACLE_RAC);
        // The job-mode bits that Seen checks come from the scan's values, not from the context.
        rac->SetJobMode(m_values.jobMode);
        // A context starts in restart mode; cleared, "-restart" shows.
        rac->SetRestartMode(false);
        if (m_ok)
            m_ok = m_agent.ParseArgs(line.argc(), line.argv()) == 0;
    }
    bool Ok() const { return m_ok; }
    // Each setting is read where this agent keeps it: names, counts and RAC flags in the context,
    // ids and job-mode bits in the scan's values, the df flag in the agent.
    std::string Seen(JobSetting setting)
    {
        const SeenRacContext& c = *m_rac;
        const oraagent::JobWordValues& v = m_values;
        switch (setting) {
        case JobSetting::ServerName:
            return c.GetVHName();
        case JobSetting::ClientName:
            return c.GetClientName();
        case JobSetting::JobManagerToken:
            return c.GetJMToken();
        case JobSetting::Streams:
            return Number(c.GetStreams());
        case JobSetting::ClientId:
            return Number(c.GetClientId());
        case JobSetting::InstanceId:
            // Cast to 32 bits unsigned before widening, so the id prints as a 32-bit unsigned
            // number: -12 would print as 4294967284, that is 2^32 - 12.
            return Number(static_cast<uint32_t>(v.instanceId));
        case JobSetting::AppType:
            return Number(static_cast<uint32_t>(v.appType));
        case JobSetting::SelectiveOnline:
            return Pair(c.GetSelOnlineLogStreams(), c.GetSelOnlineLogArchGroupId());
        case JobSetting::AppIds:
            return Pair(v.fendralId, v.subclientId);
        case JobSetting::JobId:
            return Number(v.jobId);
        case JobSetting::OraBackupMode:
            return Number(c.GetOraBkpMode());
        case JobSetting::CopyPrecedence:
            return Number(c.CopyPrec());
        case JobSetting::BackupLevel:
            return Number(c.GetBkpLevel());
        case JobSetting::Restart:
            return Flag(c.GetRestartMode());
        case JobSetting::RacToken:
            // Printed as unsigned long with no narrowing, so a token of -1 shows as the largest
            // unsigned long.
            return std::to_string(c.RacToken());
        case JobSetting::RacOneNode:
            return Flag(c.IsRacOneNode());
        case JobSetting::PolicyManagedRac:
            return Flag(c.IsPolicyManagedRac());
        case JobSetting::SnapJobId:
            return Number(c.GetSnapJobId());
        case JobSetting::DataMoverHost:
            return c.GetQHHostName();
        case JobSetting::DfFlag:
            return Flag(m_agent.m_dfOption);
        case JobSetting::ControlFileRestore:
            return Bit(C::eJmCtrlRestorePhase);
        case JobSetting::DataRestore:
            return Bit(C::eJmDataRestorePhase);
        case JobSetting::TableRestore:
            return Bit(C::eJmTableRestore);
        case JobSetting::DataPhase:
            return Bit(C::eJmDataPhase);
        case JobSetting::LogsPhase:
            return Bit(C::eJmLogsPhase);
        case JobSetting::VersionQuery:
            return Bit(C::eJmVersionQuery);
        case JobSetting::CommandTool:
            return Bit(C::eJmCommandTool);
        case JobSetting::Snapshot:
            return Bit(C::eJmSnapshot);
        case JobSetting::TableBrowse:
            return Bit(C::eJmTableBrowse);
        case JobSetting::Preview:
            return Bit(C::eJmPreview);
        case JobSetting::Vss:
            return Bit(C::eJmVss);
        case JobSetting::AutoDiscover:
            return Bit(C::eJmAutoDiscover);
        // Neither setting has a value to report, so both drop through to "?".
        case JobSetting::Help:
        case JobSetting::RestorePhase:
            break;
        }
        return "?";
    }

private:
    // "1" when the given bit is set in the scanned job mode: with eJmDataPhase set,
    // Bit(C::eJmDataPhase) gives "1".
    std::string Bit(unsigned long long bit) const { return Flag((m_values.jobMode & bit) != 0); }

    // The members are built in this order, so m_values and m_agent exist before the constructor
    // body uses them.
    oraagent::JobWordValues m_values;
    TestAgent m_agent;
    SeenRacContext* m_rac = nullptr;
    bool m_ok = false;
};

// The older agent: one parse into its own members.
template <>
class JobWordsOf<OlderAgent> {
public:
    // It stops at the failing word; what came before stays.
    static constexpr bool c_keepsWhatCameBefore = true;

    // One ParseArgs pass fills this agent's own members; there is no separate scan.
    JobWordsOf(const std::vector<const char*>& words, EvEvent& event)
    {
        Line line(words);
        m_agent.SetEvent(&event);
        // The event is set first so that what parsing logs goes to the fixture's event.
        m_ok = m_agent.ParseArgs(line.argc(), line.argv()) == 0;
    }
    bool Ok() const { return m_ok; }
    std::string Seen(JobSetting setting)
    {
        TestLegacyAgent& a = m_agent;
        switch (setting) {
        case JobSetting::ServerName:
            return a.m_initArgs.serverName;
        case JobSetting::ClientName:
            return a.m_clientName;
        case JobSetting::JobManagerToken:
            return a.m_jmToken;
        case JobSetting::Streams:
            return Number(a.m_initArgs.streams);
        case JobSetting::ClientId:
            return Number(a.m_initArgs.clientId);
        case JobSetting::InstanceId:
            return Number(a.m_initArgs.instanceId);
        case JobSetting::AppType:
            return Number(a.m_initArgs.appType);
        case JobSetting::SelectiveOnline:
            return Pair(a.m_selOnlineLogStreams, a.m_selOnlineLogArchGroupId);
        case JobSetting::AppIds:
            return Pair(a.m_initArgs.fdId, a.m_initArgs.appId);
        case JobSetting::JobId:
            return Number(a.m_initArgs.jobId);
        case JobSetting::OraBackupMode:
            // The older agent keeps the backup mode in m_initArgs.level.
            return Number(a.m_initArgs.level);
        case JobSetting::CopyPrecedence:
            return Number(a.m_initArgs.restoreArgs.copy);
        case JobSetting::BackupLevel:
            return Number(a.m_backupLevel);
        case JobSetting::Restart:
            return Flag(a.m_restart);
        case JobSetting::RacToken:
            return std::to_string(a.m_racInstTokenId);
        case JobSetting::RacOneNode:
            return Flag(a.m_racOneNode);
        case JobSetting::PolicyManagedRac:
            return Flag(a.m_policyManagedRac);
        case JobSetting::SnapJobId:
            return Number(a.m_snapJobId);
        case JobSetting::DataMoverHost:
            return a.m_qhHostName;
        case JobSetting::DfFlag:
            return Flag(a.m_dfFlag);
        case JobSetting::ControlFileRestore:
            return Flag(a.m_ctrlFileRestore);
        case JobSetting::DataRestore:
            return Flag(a.m_dataRestore);
        case JobSetting::TableRestore:
            return Flag(a.m_tableRestore);
        case JobSetting::DataPhase:
            return Flag(a.m_dataBackup);
        case JobSetting::LogsPhase:
            return Flag(a.m_logsBackup);
        case JobSetting::VersionQuery:
            return Flag(a.m_initArgs.version);
        case JobSetting::CommandTool:
            // This agent keeps no command-tool flag of its own, so the answer comes from
            // IsVexCmdOracleJob.
            return Flag(a.IsVexCmdOracleJob());
        case JobSetting::Snapshot:
            return Flag(a.m_snap);
        case JobSetting::TableBrowse:
            return Flag(a.m_tableBrowse);
        case JobSetting::Preview:
            return Flag(a.m_preview);
        case JobSetting::Vss:
            return Flag(a.m_vss);
        case JobSetting::AutoDiscover:
            // Auto-discovery is read as a bit of the agent's job mode, as the newer agent's is.
            return Flag((a.GetJobMode() & C::eJmAutoDiscover) != 0);
        case JobSetting::Help:
        case JobSetting::RestorePhase:
            break;
        }
        return "?";
    }

private:
    TestLegacyAgent m_agent;
    bool m_ok = false;
};

// Runs each test once for each agent kind, with the kind's reader chosen as Reading.
template <class Kind>
class JobWordsTest : public BothAgentsFixture<Kind> {
protected:
    using Reading = JobWordsOf<Kind>;

    // The agent's reading of the words that follow the program name.
    std::unique_ptr<Reading> Read(const std::vector<const char*>& words)
    {
        // Each call makes a fresh reader over the fixture's event, so no setting carries over from
        // an earlier read.
        return std::make_unique<Reading>(words, this->event);
    }
};

TYPED_TEST_SUITE(JobWordsTest, BothAgents, AgentKindName);

// One row: the words after the program name, the setting to look at, and the text it should read
// as.
struct SettingCase {
    const char* name;
    std::vector<const char*> words;
    JobSetting setting;
    const char* expected;
};

TYPED_TEST(JobWordsTest, EachSharedWordSetsItsSetting)
{
    typedef JobSetting S;
    // "-rac -1" should come out as all bits set in an unsigned long, so the expected text is built
    // from ~0UL at run time.
    const std::string maxUnsigned = std::to_string(~0UL);
    const std::string onlineFull = Number(KYBKPLEVEL_SEL_ONLINE_FULL);
    const std::string offlineFull = Number(KYBKPLEVEL_SEL_OFFLINE_FULL);
    // These strings live until the end of the test, so the c_str() pointers in the table stay
    // valid while the loop runs; "-t" with the selective online full level should read back as the
    // full level, while selective offline full stays as given.
    const std::string full = Number(KYBKPLEVEL_FULL);
    // clang-format off
    const SettingCase cases[] = {
        {"server name",                   {"-vh", "vh1"},                                             S::ServerName,         "vh1"},
        {"names: server",                 {"-vh", "vh1", "-cn", "cl9", "-d", "mover1", "-jt", "tok"}, S::ServerName,         "vh1"},
        {"names: client",                 {"-vh", "vh1", "-cn", "cl9", "-d", "mover1", "-jt", "tok"}, S::ClientName,         "cl9"},
        {"names: data mover",             {"-vh", "vh1", "-cn", "cl9", "-d", "mover1", "-jt", "tok"}, S::DataMoverHost,      "mover1"},
        {"names: token",                  {"-vh", "vh1", "-cn", "cl9", "-d", "mover1", "-jt", "tok"}, S::JobManagerToken,    "tok"},
        {"client name",                   {"-cn", "cl9"},                                             S::ClientName,         "cl9"},
        {"value equal to an option",      {"-cn", "-restart"},                                        S::ClientName,         "-restart"},
        {"option taken as a value",       {"-cn", "-restart"},                                        S::Restart,            "0"},
        {"value equal to a job word",     {"-cn", "BACKUP"},                                          S::ClientName,         "BACKUP"},
        {"job-manager token",             {"-jt", "tok"},                                             S::JobManagerToken,    "tok"},
        {"streams",                       {"-ms", "4"},                                               S::Streams,            "4"},
        {"numstreams",                    {"-numstreams", "6"},                                       S::Streams,            "6"},
        {"client id",                     {"-cl", "9"},                                               S::ClientId,           "9"},
        {"client id after blanks",        {"-cl", "  -12"},                                           S::ClientId,           "4294967284"},
        {"instance id",                   {"-ins", "12"},                                             S::InstanceId,         "12"},
        {"application type",              {"-at", "80"},                                              S::AppType,            "80"},
        {"selective online full",         {"-selonline", "3:2"},                                      S::SelectiveOnline,    "3:2"},
        {"app ids",                       {"-a", "2:7"},                                              S::AppIds,             "2:7"},
        {"third app id part ignored",     {"-a", "2:15:9"},                                           S::AppIds,             "2:15"},
        {"app ids 2:15",                  {"-a", "2:15"},                                             S::AppIds,             "2:15"},
        {"leading colon",                 {"CROSSCHECK", "-a", ":15"},                                S::AppIds,             "15:0"},
        {"no subclient in a restore",     {"RESTORE", "7", "-p", "2", "-a", "2"},                     S::AppIds,             "2:0"},
        {"subclient 0 in a restore",      {"RESTORE", "5", "9", "-a", "2:0"},                         S::AppIds,             "2:0"},
        {"no subclient in a cross-check", {"CROSSCHECK", "-a", "2"},                                  S::AppIds,             "2:0"},
        {"app id 0 in a restore",         {"RESTORE", "5", "9", "-a", "2"},                           S::AppIds,             "2:0"},
        {"app id 0 in a cross-check",     {"CROSSCHECK", "-a", "2:0"},                                S::AppIds,             "2:0"},
        {"job id",                        {"-j", "123456789012"},                                     S::JobId,              "123456789012"},
        {"backup mode",                   {"-bal", "2"},                                              S::OraBackupMode,      "2"},
        {"copy precedence",               {"-rcp", "2"},                                              S::CopyPrecedence,     "2"},
        {"control-file phase",            {"-p", "1"},                                                S::ControlFileRestore, "1"},
        {"data phase",                    {"-p", "2"},                                                S::DataRestore,        "1"},
        {"table phase",                   {"-p", "3"},                                                S::TableRestore,       "1"},
        {"no such phase",                 {"-p", "4"},                                                S::ControlFileRestore, "0"},
        {"no such phase, data",           {"-p", "4"},                                                S::DataRestore,        "0"},
        {"no such phase, table",          {"-p", "4"},                                                S::TableRestore,       "0"},
        {"table restore",                 {"-tr"},                                                    S::TableRestore,       "1"},
        {"online full becomes full",      {"-t", onlineFull.c_str()},                                 S::BackupLevel,        full.c_str()},
        {"offline full stays",            {"-t", offlineFull.c_str()},                                S::BackupLevel,        offlineFull.c_str()},
        {"data backup",                   {"-data"},                                                  S::DataPhase,          "1"},
        {"logs backup",                   {"-logs"},                                                  S::LogsPhase,          "1"},
        {"version",                       {"-version"},                                               S::VersionQuery,       "1"},
        {"restart",                       {"-restart"},                                               S::Restart,            "1"},
        {"rac token widened",             {"-rac", "-1"},                                             S::RacToken,           maxUnsigned.c_str()},
        {"rac one node",                  {"-racOne", "1"},                                           S::RacOneNode,         "1"},
        {"rac one node off",              {"-racOne", "0"},                                           S::RacOneNode,         "0"},
        {"policy managed",                {"-pm", "-1"},                                              S::PolicyManagedRac,   "1"},
        {"command tool",                  {"-vexcmd"},                                                S::CommandTool,        "1"},
        {"oracle command tool",           {"-vexcmdoracle"},                                          S::CommandTool,        "1"},
        {"snapshot",                      {"-snap"},                                                  S::Snapshot,           "1"},
        {"snap job id",                   {"-snapJID", "88"},                                         S::SnapJobId,          "88"},
        {"data mover host",               {"-d", "mover1"},                                           S::DataMoverHost,      "mover1"},
        {"data mover client",             {"-qh", "2"},                                               S::DataMoverHost,      c_moverHost},
        {"table browse",                  {"-tc"},                                                    S::TableBrowse,        "1"},
        {"preview",                       {"-PREVIEW"},                                               S::Preview,            "1"},
        {"preview lower case",            {"-preview"},                                               S::Preview,            "0"},
        {"vss",                           {"-vss"},                                                   S::Vss,                "1"},
        {"auto-discovery",                {"-autodiscover"},                                          S::AutoDiscover,       "1"},
        {"df",                            {"-df"},                                                    S::DfFlag,             "1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Every row reads a fresh line; an ASSERT_TRUE failure returns from the test body, so the
        // rows after it do not run.
        SCOPED_TRACE(c.name);
        auto reading = this->Read(c.words);
        ASSERT_TRUE(reading->Ok());
        // "  -12" for "-cl" expects 4294967284, that is 2^32 - 12: leading blanks are skipped and
        // the negative value is kept as a 32-bit unsigned id.
        EXPECT_EQ(reading->Seen(c.setting), c.expected);
    }
}

// A value that is no whole number of the word's width is not read as another
// number: the word is said and what an earlier value set stays.
TYPED_TEST(JobWordsTest, AValueThatIsNoNumberIsSaidAndKeepsTheSetting)
{
    typedef JobSetting S;
    // is32 picks the width named in the logged line and adds one more bad value that only a 32-bit
    // word rejects.
    struct Numbered {
        const char* word;
        const char* value;
        JobSetting setting;
        bool is32;
    };
    const std::string onlineFull = Number(KYBKPLEVEL_SEL_ONLINE_FULL);
    // clang-format off
    const Numbered numbered[] = {
        {"-j",          "1001", S::JobId,          false},
        {"-snapJID",    "88",   S::SnapJobId,      false},
        {"-ms",         "4",    S::Streams,        false},
        {"-cl",         "9",    S::ClientId,       true},
        {"-ins",        "12",   S::InstanceId,     true},
        {"-at",         "61",   S::AppType,        true},
        {"-bal",        "2",    S::OraBackupMode,  true},
        {"-rcp",        "3",    S::CopyPrecedence, true},
        {"-t",          "2",    S::BackupLevel,    true},
        {"-rac",        "5",    S::RacToken,       true},
    };
    // Each of these should be refused: hex, trailing letters, a number beyond 64 bits, a lone
    // sign, an empty value, blanks, a trailing blank, a fraction and a double sign.
    const char* const wrong[] = {"0x1389", "12abc", "99999999999999999999", "-", "", " ", "7 ", "1.5", "--5"};
    // clang-format on
    for (const Numbered& n : numbered) {
        // For "-cl" this is "the value of -cl is not a 32-bit decimal number".
        const std::string said =
            std::string("the value of ") + n.word + " is not a " + (n.is32 ? "32" : "64") + "-bit decimal number";
        // The reference is a clean read of the word with its good value; a bad value given after
        // it has to leave this reading unchanged.
        const std::string expected = this->Read({n.word, n.value})->Seen(n.setting);
        std::vector<const char*> values(std::begin(wrong), std::end(wrong));
        // 2147483648 is 2^31, one past the largest signed 32-bit value 2147483647, so only 32-bit
        // words get it.
        if (n.is32)
            values.push_back("2147483648");
        for (const char* value : values) {
            SCOPED_TRACE(std::string(n.word) + " [" + value + "]");
            // After the reset the server records are added again, and HasLog then sees only what
            // this read logged.
            this->Sim().Reset();
            ctxtest::AddServerRecords();
            // The word comes twice, first with its good value and then with the bad one; the line
            // still passes, and only the log line tells that the bad value was refused.
            auto reading = this->Read({n.word, n.value, n.word, value});
            ASSERT_TRUE(reading->Ok());
            EXPECT_EQ(reading->Seen(n.setting), expected);
            EXPECT_TRUE(this->Sim().HasLog(said));
        }
    }
    // Flags and phases: no number, no setting.
    const struct {
        std::vector<const char*> words;
        JobSetting setting;
    } flags[] = {
        {{"-p", "0x2"}, S::DataRestore},
        {{"-p", "3abc"}, S::TableRestore},
        {{"-racOne", "x"}, S::RacOneNode},
        {{"-pm", "1x"}, S::PolicyManagedRac},
    };
    // A flag or phase value that is no number sets nothing, so each reads "0".
    for (const auto& f : flags) {
        SCOPED_TRACE(f.words[0]);
        auto reading = this->Read(f.words);
        ASSERT_TRUE(reading->Ok());
        EXPECT_EQ(reading->Seen(f.setting), "0");
    }
    // A data mover's client id that is no number asks for no client.
    auto mover = this->Read({"-d", "mover1", "-qh", "2x"});
    ASSERT_TRUE(mover->Ok());
    EXPECT_EQ(mover->Seen(S::DataMoverHost), "mover1");
}

// A word listed twice would hide its second row.
TEST(SharedJobWordsTable, NamesEachWordOnce)
{
    // set::insert returns false in .second when the word is already present, and the failing word
    // is streamed into the message.
    std::set<std::string> words;
    for (size_t i = 0; i < oraagent::c_sharedJobWordCount; ++i)
        EXPECT_TRUE(words.insert(oraagent::c_sharedJobWords[i].word).second) << oraagent::c_sharedJobWords[i].word;
}

TYPED_TEST(JobWordsTest, FailuresAreAlike)
{
    // A token exactly kJMTokenSize characters long, which the table expects to fail the line.
    const std::string longToken(DbContext::kJMTokenSize, 't');
    // clang-format off
    const struct {
        const char* name;
        std::vector<const char*> words;
    } cases[] = {
        {"help",                           {"-cn", "early", "?"}},
        {"help word",                      {"-help"}},
        {"invalid app ids",                {"-a", "0:7"}},
        {"question mark alone",            {"?"}},
        {"no subclient outside a restore", {"-a", "2"}},
        {"fendral id 0 in a cross-check",  {"CROSSCHECK", "-a", "0:15"}},
        {"fendral id 0 in a restore",      {"RESTORE", "5", "9", "-a", "0:7"}},
        {"subclient 0 in a backup",        {"BACKUP", "-a", "2:0"}},
        {"subclient 0 before a restore",   {"-a", "2:0", "RESTORE", "5", "9"}},
        {"subclient 0 without a job word", {"-a", "2:0"}},
        {"no subclient before a job word", {"-a", "2", "CROSSCHECK"}},
        {"no log streams",                 {"-selonline", "0:2"}},
        {"empty selective online",         {"-selonline", ""}},
        {"unknown data mover client",      {"-qh", "99"}},
        {"overlong token",                 {"-jt", longToken.c_str()}},
        {"subclient id no number",         {"-a", "2:7x"}},
        {"fendral id no number",           {"-a", "0x2:7"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Only failure is checked here; what each agent logs for it is checked in
        // SharedLinesAreWritten.
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(this->Read(c.words)->Ok());
    }
}

// A shared word that takes a value fails the line when it is the last word.
TYPED_TEST(JobWordsTest, MissingValueFails)
{
    // Each shared word that takes a value is tried as the last word, with "-cn early" before it.
    for (size_t i = 0; i < oraagent::c_sharedJobWordCount; ++i) {
        const oraagent::SharedJobWord& shared = oraagent::c_sharedJobWords[i];
        if (shared.value == WordValue::None)
            continue;
        SCOPED_TRACE(shared.word);
        auto reading = this->Read({"-cn", "early", shared.word});
        EXPECT_FALSE(reading->Ok());
        // Only the older agent keeps "early": the newer agent's scan fails the line before
        // ParseArgs sets any option.
        if (TestFixture::Reading::c_keepsWhatCameBefore) {
            EXPECT_EQ(reading->Seen(JobSetting::ClientName), "early");
        }
    }
}

// Each case has to write its line to the log, whether the line is read or not.
TYPED_TEST(JobWordsTest, SharedLinesAreWritten)
{
    const std::string onlineFull = Number(KYBKPLEVEL_SEL_ONLINE_FULL);
    const struct {
        std::vector<const char*> words;
        const char* line;
    } cases[] = {
        {{"-t", onlineFull.c_str()}, "Changed m_backupLevel from SEL_ONLINE_FULL to FULL."},
        {{"-qh", "99"}, "Query of data mover client [99] failed"},
        {{"-selonline", "3:-1"}, "-selonline value=[3:-1] is wrong."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        // The reading is not checked, only what it logged.
        auto reading = this->Read(c.words);
        EXPECT_TRUE(this->Sim().HasLog(c.line));
    }
}

}  // namespace
