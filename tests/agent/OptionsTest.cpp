/*
 * Drives the agent's command-line parser and checks what each option word leaves in the context,
 * in the agent and in the simulated log. The fixture gives the agent a context in backup mode
 * before each test. Table-driven loops give a new context before every parse so that no case
 * inherits an earlier case's settings. Later tests cover the helpers that fill caller buffers
 * (server name, base path, machine name), the name-list splitter, and the plain return values of
 * the agent's hook calls.
 */
#include <functional>
#include <string>

#include "common/OracleProp_t.h"
#include "contexts/RacContext.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

// Alias so job-mode flags such as eJmBackup stay short in every GiveContext call.
typedef OraBaseContext C;

// Tests that need another job mode call GiveContext again before parsing, so the parse writes into
// a context of that mode.
class OptionsTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The checks read parsed settings back from this context, so it must exist before any test
        // parses.
        GiveContext(agent, C::eJmBackup);
    }
    // Returns ParseArgs' status: 0 on success, and -1 on a missing or refused value, as the tests
    // below expect.
    int Parse(Words words) { return agent.ParseArgs(words.argc(), words.argv()); }
    TestContext& Context() { return Ctx(agent); }

    TestAgent agent;
};

TEST_F(OptionsTest, OptionsSetTheContext)
{
    // Each case pairs an argument vector with a check that runs on the context and the agent after
    // a parse that must return 0.
    struct Case {
        const char* name;
        Words words;
        std::function<void(TestContext&, TestAgent&)> check;
    } cases[] = {
        {"names",
         {"agent", "-vh", "vh1", "-cn", "cl9", "-d", "mover1", "-snapJID", "88"},
         [](TestContext& c, TestAgent&) {
             EXPECT_EQ(c.GetVHName(), "vh1");
             EXPECT_EQ(c.GetClientName(), "cl9");
             EXPECT_EQ(c.GetQHHostName(), "mover1");
             // The -snapJID text 88 is stored as the number 88.
             EXPECT_EQ(c.GetSnapJobId(), 88);
         }},
        {"first vm name stays",
         {"agent", "-vm", "vm1", "-vm", "vm2"},
         [](TestContext& c, TestAgent&) { EXPECT_EQ(c.GetVMName(), "vm1"); }},
        {"numbers",
         {"agent", "-ms", "4", "-cl", "9", "-sid", "33", "-bal", "2", "-sequence", "123456789012"},
         [](TestContext& c, TestAgent&) {
             // The twelve-digit -sequence value only has to leave the parse at 0; none of these
             // checks reads it back.
             EXPECT_EQ(c.GetStreams(), 4);
             EXPECT_EQ(c.GetClientId(), 9u);
             EXPECT_EQ(c.GetInstanceId(), 33);
             // The -bal value 2 becomes the Oracle backup mode 2.
             EXPECT_EQ(c.GetOraBkpMode(), 2);
         }},
        {"flags",
         {"agent", "-df", "-vhoffline", "-forceDiskBackup", "-useKyNwSrv"},
         [](TestContext& c, TestAgent& a) {
             // -df is kept on the agent, not on the context, which is why the loop clears
             // m_dfOption before each parse.
             EXPECT_TRUE(a.m_dfOption);
             EXPECT_TRUE(c.IsVHOffline());
             EXPECT_TRUE(c.IsForceDiskDump());
             EXPECT_TRUE(c.IsUseKySessionServerMode());
         }},
        {"sub-task",
         {"agent", "-subTaskId", "77", "-startTime", "1700000000", "-oscAppId", "15"},
         [](TestContext& c, TestAgent&) {
             EXPECT_EQ(c.GetSubTaskId(), 77u);
             // A single -subTaskId 77 sets both the sub-task id and the job id, so both checks
             // expect 77.
             EXPECT_EQ(c.GetJobId(), 77);
             EXPECT_EQ(c.GetBackupStartTime(), 1700000000);
             // The -oscAppId value lands in the log-backup sweep object's subclient id.
             EXPECT_EQ(c.GetOscLogBackupSweepObj().m_oscSubclientId, 15u);
         }},
        {"thresholds",
         {"agent", "-lognumth", "12", "-spaceth", "4096", "-idxqh", "mover2"},
         [](TestContext& c, TestAgent&) {
             EXPECT_EQ(c.GetNumOfLogsThreshold(), 12u);
             EXPECT_EQ(c.GetLogSpaceThreshold(), 4096u);
             // -idxqh is stored as written; DataMoverByClientId shows that -qh instead looks its
             // value up through the client.
             EXPECT_EQ(c.GetBkpIndexMangledQH(), "mover2");
         }},
        {"rac instance name",
         {"agent", "-racins", "orcl2", "-racOne", "1", "-pm", "1"},
         [](TestContext& c, TestAgent&) { EXPECT_EQ(c.GetOracleProp()->m_sid, "orcl2"); }},
        {"unknown words and job words skipped",
         {"agent", "BACKUP", "-a", "1:5", "-cn", "cl8"},
         [](TestContext& c, TestAgent&) { EXPECT_EQ(c.GetClientName(), "cl8"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GiveContext(agent, C::eJmBackup);
        agent.m_dfOption = false;
        // Every case must parse to 0, including the last one, where the bare word BACKUP and the
        // -a pair are passed over and the -cn after them still applies.
        EXPECT_EQ(agent.ParseArgs(c.words.argc(), c.words.argv()), 0);
        c.check(Context(), agent);
    }
}

// "-racOne" and "-pm" mark a RAC context's database kind for any non-zero
// number; other contexts skip them and the scan goes on.
TEST_F(OptionsTest, RacDatabaseKindWords)
{
    // clang-format off
    struct Case {
        // Values are read as numbers: -1 counts as non-zero, while x and 0x leave both flags
        // unset.
        const char* racOne;
        const char* pm;
        bool oneNode;
        bool policyManaged;
    } cases[] = {
        {"1",  "0",  true,  false},
        {"0",  "2",  false, true},
        {"-1", "1",  true,  true},
        {"0",  "0",  false, false},
        {"x",  "0x", false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.racOne) + "/" + c.pm);
        // The RAC context is built by hand; reset gives the agent ownership, and rac is kept only
        // to read the flags back.
        auto* rac = new RacContext();
        agent.m_context.reset(rac);
        rac->AllocateContextPrivate();
        rac->SetAppType(KY_APPTYPE_ORACLE_RAC);
        EXPECT_EQ(Parse({"agent", "-racOne", c.racOne, "-pm", c.pm, "-cn", "after"}), 0);
        EXPECT_EQ(rac->IsRacOneNode(), c.oneNode);
        EXPECT_EQ(rac->IsPolicyManagedRac(), c.policyManaged);
        // The -cn after both options shows that the scan went past them.
        EXPECT_EQ(rac->GetClientName(), "after");
    }

    // With a context that is not RAC, the same words are skipped and parsing still reaches -cn.
    GiveContext(agent, C::eJmBackup);
    EXPECT_EQ(Parse({"agent", "-racOne", "1", "-pm", "1", "-cn", "after"}), 0);
    EXPECT_EQ(Context().GetClientName(), "after");
}

TEST_F(OptionsTest, SelectiveOnlineFull)
{
    // value is the stream count, optionally followed by a colon and a group id; presetGroup is the
    // group already in the context.
    struct Case {
        const char* value;
        int presetGroup;
        int result;
        int streams;
        int group;
        bool wrongLine;
    } cases[] = {
        {"3:2", 0, 0, 3, 2, false}, {"3", 0, 0, 3, 0, true},  {"3", 5, 0, 3, 5, false}, {"3:-1", 0, 0, 3, 0, true},
        {"0:2", 0, -1, 0, 2, true}, {":", 0, -1, 0, 0, true}, {"", 0, -1, 0, 0, true},
    };
    // Worked cases: 3:2 stores 3 streams and group 2 with no log line. A bare 3 keeps the preset
    // group and logs the wrong-value line only when that preset is 0. 0:2 stores group 2 but fails
    // on zero streams. A lone colon and an empty value fail and store nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Clearing the simulated log lets HasLog see only this case's line.
        Sim().Reset();
        GiveContext(agent, C::eJmBackup);
        Context().SetSelOnlineLogArchGroupId(c.presetGroup);
        EXPECT_EQ(Parse({"agent", "-selonline", c.value}), c.result);
        EXPECT_EQ(Context().GetSelOnlineLogStreams(), c.streams);
        EXPECT_EQ(Context().GetSelOnlineLogArchGroupId(), c.group);
        EXPECT_EQ(Sim().HasLog("-selonline value=[" + std::string(c.value) + "] is wrong."), c.wrongLine);
    }
}

TEST_F(OptionsTest, MissingValueFailsAndKeepsEarlierSettings)
{
    // Each of these options takes a value. Placed last, it has none, so the parse must fail while
    // the -cn parsed before it stays applied.
    const char* valueOptions[] = {
        "-vh",  "-vm",       "-cn",    "-jt",        "-ms",        "-numstreams", "-cl",       "-sid",     "-selonline",
        "-bal", "-rcp",      "-t",     "-rac",       "-racOne",    "-pm",         "-racins",   "-snapJID", "-d",
        "-qh",  "-sequence", "-idxqh", "-subTaskId", "-startTime", "-oscAppId",   "-lognumth", "-spaceth"};
    for (const char* option : valueOptions) {
        SCOPED_TRACE(option);
        GiveContext(agent, C::eJmBackup);
        EXPECT_EQ(Parse({"agent", "-cn", "early", option}), -1);
        EXPECT_EQ(Context().GetClientName(), "early");
    }
    // Of the options in the loop, only -lognumth and -spaceth are checked for a log line of their
    // own.
    EXPECT_TRUE(Sim().HasLog("Invalid argument for lognumth"));
    EXPECT_TRUE(Sim().HasLog("Invalid argument for spaceth"));
    // A vector holding only the program name also fails.
    EXPECT_EQ(Parse({"agent"}), -1);
}

TEST_F(OptionsTest, OverlongTokenIsRefusedUnlogged)
{
    // A 64-byte token is refused; the 63-byte one below is the longest that is taken whole.
    const std::string token(64, 't');
    EXPECT_EQ(Parse({"agent", "-jt", token.c_str()}), -1);
    EXPECT_EQ(Context().GetJMToken(), "");
    // The refused token must appear in no log line.
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find(token), std::string::npos);
    const std::string fits(63, 't');
    EXPECT_EQ(Parse({"agent", "-jt", fits.c_str()}), 0);
    EXPECT_EQ(Context().GetJMToken(), fits);
}

TEST_F(OptionsTest, SnapToTapeTakesTheBackupLevelAsMode)
{
    struct Case {
        Words words;
        int mode;
    } cases[] = {
        {{"agent", "-t", "1"}, 1},
        {{"agent", "-t", "1", "-bal", "2"}, 2},
    };
    for (auto& c : cases) {
        // In snap-to-tape mode, the -t value becomes the Oracle backup mode unless a -bal follows:
        // "-t 1" gives 1 and "-t 1 -bal 2" gives 2.
        GiveContext(agent, C::eJmSnapToTape | C::eJmBackup);
        ASSERT_EQ(agent.ParseArgs(c.words.argc(), c.words.argv()), 0);
        EXPECT_EQ(Context().GetOraBkpMode(), c.mode);
    }
    // Outside snap-to-tape, -t leaves the mode at 0.
    GiveContext(agent, C::eJmBackup);
    ASSERT_EQ(Parse({"agent", "-t", "1"}), 0);
    EXPECT_EQ(Context().GetOraBkpMode(), 0);
}

TEST_F(OptionsTest, RacBrowseIgnoresSubTaskAndDiskBackup)
{
    GiveContext(agent, C::eJmRacNonCtrlBrowse);
    // In RAC non-control browse mode, -subTaskId with its value and -forceDiskBackup are consumed
    // without effect, and the -cn after them still applies.
    ASSERT_EQ(Parse({"agent", "-subTaskId", "77", "-forceDiskBackup", "-cn", "after"}), 0);
    EXPECT_EQ(Context().GetSubTaskId(), 0u);
    EXPECT_FALSE(Context().IsForceDiskDump());
    EXPECT_EQ(Context().GetClientName(), "after");
}

TEST_F(OptionsTest, DataMoverByClientId)
{
    // -qh takes a client id; the stored host name is the mangled name the simulated client returns
    // for client 2.
    ASSERT_EQ(Parse({"agent", "-qh", "2"}), 0);
    EXPECT_EQ(Context().GetQHHostName(), "cl1*cl1.example.com*7010*7012");
    // A data mover the server cannot be asked about would leave the job on
    // another one.
    GiveContext(agent, C::eJmBackup);
    EXPECT_EQ(Parse({"agent", "-qh", "99"}), -1);
    EXPECT_EQ(Context().GetQHHostName(), "");
    GiveContext(agent, C::eJmBackup);
    // The call number given is one past the calls made so far, which aims the failure at the
    // lookup the next parse makes.
    Sim().Fail(call::KYClient::getNetworkHostnameMangled,
               static_cast<int>(Sim().Count(call::KYClient::getNetworkHostnameMangled)) + 1);
    EXPECT_EQ(Parse({"agent", "-qh", "2"}), -1);
    EXPECT_EQ(Context().GetQHHostName(), "");
    EXPECT_TRUE(Sim().HasLog("Query of data mover client [2] failed"));
}

TEST_F(OptionsTest, ServerAndInstallNames)
{
    // GetServerName fills the VH name from the registry. Once that value is deleted it returns -1
    // and keeps the name already set.
    ASSERT_EQ(agent.GetServerName(), 0);
    EXPECT_EQ(Context().GetVHName(), "vh.example.com");
    RegistryStore::Delete("Base", "sVarnhubHostName");
    Context().SetVHName("given");
    EXPECT_EQ(agent.GetServerName(), -1);
    EXPECT_EQ(Context().GetVHName(), "given");

    // The buffer starts non-empty so that a success that wrote nothing would show.
    char buffer[512] = "x";
    ASSERT_EQ(agent.GetTrelvanBasePath(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::string(buffer), m_home);
    char small[8] = "x";
    // An 8-byte buffer cannot hold the home path, so the call fails and leaves an empty string,
    // not the preset x or a cut path.
    EXPECT_EQ(agent.GetTrelvanBasePath(small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(agent.GetTrelvanBasePath(nullptr, 512), -1);
}

TEST_F(OptionsTest, MachineName)
{
    // size is the buffer size, including the NUL. The name is cut at its first dot: host1.x fits a
    // size of 6 but not 5, where the call fails and empties the buffer. The name .x gives an empty
    // name and still succeeds.
    struct Case {
        const char* name;
        size_t size;
        int result;
        const char* expected;
    } cases[] = {
        {"host1.example.com", 64, 0, "host1"},
        {"host1", 64, 0, "host1"},
        {"host1.x", 6, 0, "host1"},
        {"host1.x", 5, -1, ""},
        {".x", 64, 0, ""},
    };
    for (const auto& c : cases) {
        char buffer[64] = "preset";
        EXPECT_EQ(agent.GetMachineName(buffer, c.size, c.name), c.result) << c.name;
        EXPECT_STREQ(buffer, c.expected) << c.name;
    }
    // A null buffer fails.
    EXPECT_EQ(agent.GetMachineName(nullptr, 64, "h"), -1);
}

TEST_F(OptionsTest, NameList)
{
    // Each value runs from its name to the next name in the list, so the third name is the end
    // marker of the second value. The nullptr ends the list.
    const char* names[] = {"SID=", ";HOME=", ";USER=", nullptr};
    char value0[16];
    char value1[16];
    char* values[] = {value0, value1};
    // Worked cases: text not starting with the first name fails and fills nothing. A missing end
    // name fails after filling the first value. A 21-byte home overflows the 16-byte size and
    // fails with only the first value kept.
    struct Case {
        const char* text;
        size_t size;
        int result;
        const char* first;
        const char* second;
    } cases[] = {
        {"SID=orcl;HOME=/u01;USER=", 16, 0, "orcl", "/u01"},
        {"x SID=orcl;HOME=/u01;USER=", 16, -1, "", ""},
        {"SID=orcl;HOME=/u01", 16, -1, "orcl", ""},
        {"SID=orcl;HOME=/u01/a/very/long/home;USER=", 16, -1, "orcl", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both values are emptied so that one case's leftovers cannot match the next case's
        // expectations.
        value0[0] = value1[0] = '\0';
        EXPECT_EQ(agent.ParseNameList(2, c.text, names, values, c.size), c.result);
        EXPECT_STREQ(value0, c.first);
        EXPECT_STREQ(value1, c.second);
    }
}

TEST_F(OptionsTest, DefaultHooks)
{
    // With only the fixture's setup, each of these calls reports success (isMultiSnapMode reports
    // false), and ParseAgentSpecificArgs accepts an unknown word such as -x.
    EXPECT_EQ(agent.Close(), 0);
    EXPECT_FALSE(agent.InitializeBrowser().IsError());
    EXPECT_FALSE(agent.isMultiSnapMode());
    EXPECT_EQ(agent.RecvOraParams(), 0);
    EXPECT_FALSE(agent.InitializeContext().IsError());
    Words words{"agent", "-x"};
    EXPECT_EQ(agent.ParseAgentSpecificArgs(words.argc(), words.argv()), 0);
}

}  // namespace
