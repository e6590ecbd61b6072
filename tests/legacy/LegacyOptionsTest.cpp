/*
 * Tests ParseArgs, the older agent's command-line parser, case by case. Each case parses a word
 * list on a fresh agent, then checks the result code and the members and job-mode bits that were
 * set. The mode constants combine OraBaseContext job-mode bits the way the older parser sets them
 * for each word. Rows where the newer agent reads the same words differently carry a note that the
 * trace shows. Further tests cover words left without a value, values longer than their member
 * allows, and the -qh lookup of a data mover in the simulated application manager.
 */
#include <cstring>
#include <functional>
#include <string>

#include "appmgr/KYAppType.h"
#include "context/OraBaseContext.h"
#include "sim/SimAppManager.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"

namespace {

// Short names for the context and agent types used throughout the case table.
typedef OraBaseContext C;
typedef TestLegacyAgent A;

const unsigned long long c_modeBackup = C::eJmBackup;
const unsigned long long c_modeRestore = C::eJmRestore;
// Browse sets both the listing and the index-browse bits; status, query level and discover also
// include listing.
const unsigned long long c_modeBrowse = C::eJmListing | C::eJmIndexBrowse;
const unsigned long long c_modeDbStatus = C::eJmListObjects | C::eJmListing;
const unsigned long long c_modeCrossCheck = C::eJmCrossCheck;
const unsigned long long c_modeQueryLevel = C::eJmQueryLevel | C::eJmListing;
const unsigned long long c_modeDiscover = C::eJmDiscover | C::eJmListObjects | C::eJmListing;
const uint32_t c_optionsAppTypeOracle = KY_APPTYPE_ORACLE;
const uint32_t c_appTypeSapOracle = KY_APPTYPE_SAP_ORACLE;
const uint32_t c_appTypeOracleRac = KY_APPTYPE_ORACLE_RAC;
// The client id registered as a data mover in DataMoverByClientId.
const uint64_t c_moverId = 3;

class LegacyOptionsTest : public LegacyFixture {};

// The older parser's words and options. `newer` marks the rows where the
// newer agent reads the same words otherwise; it is empty where both agree.
TEST_F(LegacyOptionsTest, WordsAndOptions)
{
    // `newer` is empty where both agents agree. `check` runs after parsing even when the expected
    // result is -1, so it also shows what a failed parse left behind.
    struct Case {
        const char* name;
        Words words;
        int result;
        const char* newer;
        std::function<void(A&)> check;
    } cases[] = {
        {"backup",
         {"agent", "BACKUP"},
         0,
         "",
         [](A& a) {
             EXPECT_EQ(a.GetJobMode(), c_modeBackup);
             // The plain BACKUP word marks the job as started by the job manager; SAPRESTORE and
             // CROSSCHECK do not.
             EXPECT_TRUE(a.m_startedByJobManager);
         }},
        {"restore with phase",
         {"agent", "RESTORE", "5", "-p", "2"},
         0,
         "task id kept apart from the job id",
         [](A& a) {
             EXPECT_EQ(a.GetJobMode(), c_modeRestore);
             // With no second number, the task id 5 is also taken as the job id and the restore
             // task id; "-p 2" sets the data restore flag.
             EXPECT_EQ(a.m_initArgs.restoreArgs.taskId, 5);
             EXPECT_EQ(a.m_taskId, 5);
             EXPECT_EQ(a.m_initArgs.jobId, 5);
             EXPECT_TRUE(a.m_dataRestore);
             EXPECT_TRUE(a.m_startedByJobManager);
         }},
        {"restore with job",
         {"agent", "RESTORE", "5", "9"},
         0,
         "",
         [](A& a) {
             EXPECT_EQ(a.m_taskId, 5);
             EXPECT_EQ(a.m_initArgs.jobId, 9);
             EXPECT_TRUE(a.m_startedByJobManager);
         }},
        {"restore task last", {"agent", "RESTORE", "5"}, -1, "", [](A& a) { EXPECT_EQ(a.m_taskId, 5); }},
        {"sap restore",
         {"agent", "SAPRESTORE", "5", "9"},
         0,
         "sets the application type",
         [](A& a) {
             EXPECT_EQ(a.GetJobMode(), c_modeRestore);
             EXPECT_EQ(a.m_taskId, 5);
             EXPECT_EQ(a.m_initArgs.jobId, 9);
             // SAPRESTORE also sets the SAP Oracle application type.
             EXPECT_EQ(a.m_initArgs.appType, c_appTypeSapOracle);
             EXPECT_FALSE(a.m_startedByJobManager);
         }},
        {"browse", {"agent", "BROWSE"}, 0, "", [](A& a) { EXPECT_EQ(a.GetJobMode(), c_modeBrowse); }},
        {"status",
         {"agent", "DBSTATUS"},
         0,
         "no status or version bits",
         [](A& a) {
             EXPECT_EQ(a.GetJobMode(), c_modeDbStatus);
             // DBSTATUS sets the version flag as well as the listing mode.
             EXPECT_TRUE(a.m_initArgs.version);
         }},
        {"rac status",
         {"agent", "RAC_DBSTATUS"},
         0,
         "no version bit",
         [](A& a) { EXPECT_EQ(a.GetJobMode(), c_modeDbStatus | C::eJmDbStatus); }},
        {"cross-check",
         {"agent", "CROSSCHECK"},
         0,
         "",
         [](A& a) {
             EXPECT_EQ(a.GetJobMode(), c_modeCrossCheck);
             EXPECT_FALSE(a.m_startedByJobManager);
         }},
        {"query level", {"agent", "QUERY_LEVEL"}, 0, "", [](A& a) { EXPECT_EQ(a.GetJobMode(), c_modeQueryLevel); }},
        {"discover with auto",
         {"agent", "DISCOVER", "-autodiscover"},
         0,
         "",
         [](A& a) { EXPECT_EQ(a.GetJobMode(), c_modeDiscover | C::eJmAutoDiscover); }},
        {"job mode replaces",
         {"agent", "BACKUP", "-jm", "-2"},
         0,
         "replaces instead of adding",
         [](A& a) { EXPECT_EQ(a.GetJobMode(), ~0ULL - 1); }},
        {"snap to tape then backup",
         {"agent", "-snaptape", "BACKUP"},
         0,
         "the snap-to-tape bit is not kept",
         [](A& a) {
             // Only the backup bit survives in the mode; snap-to-tape is kept in its own flag.
             EXPECT_EQ(a.GetJobMode(), c_modeBackup);
             EXPECT_TRUE(a.m_snapToTape);
         }},
        {"snap to tape takes the level",
         {"agent", "-snaptape", "-t", "2"},
         0,
         "",
         [](A& a) {
             // -snaptape with "-t 2" gives backup plus run and level 2, unless -bal gives the
             // level, as the next case shows.
             EXPECT_EQ(a.GetJobMode(), C::eJmBackup | C::eJmRun);
             EXPECT_EQ(a.m_initArgs.level, 2);
         }},
        {"given level stays",
         {"agent", "-snaptape", "-t", "2", "-bal", "1"},
         0,
         "",
         [](A& a) { EXPECT_EQ(a.m_initArgs.level, 1); }},
        {"second vm name",
         {"agent", "-vm", "vm1", "-vm", "vm2"},
         0,
         "the newer agent keeps the first",
         [](A& a) { EXPECT_STREQ(a.m_initArgs.vmName, "vm2"); }},
        {"value equal to a word",
         {"agent", "-cn", "BACKUP"},
         0,
         "",
         [](A& a) {
             // A word right after a value-taking option is read as that value, not as the BACKUP
             // word.
             EXPECT_STREQ(a.m_clientName, "BACKUP");
             EXPECT_EQ(a.GetJobMode(), 0u);
         }},
        {"ids",
         {"agent", "-cl", "9", "-ins", "12", "-sid", "33", "-at", "22", "-j", "123456789012", "-mav", "3"},
         0,
         "-sid is the source instance, not the instance",
         [](A& a) {
             EXPECT_EQ(a.m_initArgs.clientId, 9u);
             EXPECT_EQ(a.m_initArgs.instanceId, 12u);
             // -sid fills the source instance, and -ins fills the instance; -j takes a job id
             // beyond 32 bits.
             EXPECT_EQ(a.m_srcInstanceId, 33);
             EXPECT_EQ(a.m_initArgs.appType, c_optionsAppTypeOracle);
             EXPECT_EQ(a.m_initArgs.jobId, 123456789012LL);
             EXPECT_EQ(a.m_initArgs.mav, 3);
             EXPECT_FALSE(a.m_startedByJobManager);
         }},
        {"rac job started by the job manager",
         {"agent", "-j", "7", "-at", "80"},
         0,
         "",
         [](A& a) {
             // "-at 80" yields the RAC application type.
             EXPECT_EQ(a.m_initArgs.appType, c_appTypeOracleRac);
             EXPECT_TRUE(a.m_startedByJobManager);
         }},
        {"streams then channel group",
         {"agent", "-ms", "4", "-chg", "2:3"},
         0,
         "-chg also sets the RAC streams",
         [](A& a) {
             EXPECT_EQ(a.m_initArgs.streams, 4);
             // "-chg 2:3" gives RAC instance 2 with 3 streams; -ms sets the job's streams apart
             // from them.
             EXPECT_EQ(a.m_racInstanceId, 2);
             EXPECT_EQ(a.m_racInstStreams, 3);
         }},
        {"channel group then streams",
         {"agent", "-chg", "2:3", "-numstreams", "4"},
         0,
         "",
         [](A& a) {
             EXPECT_EQ(a.m_initArgs.streams, 4);
             EXPECT_EQ(a.m_racInstStreams, 3);
         }},
        {"channel group alone",
         {"agent", "-chg", "5"},
         0,
         "",
         [](A& a) {
             // With no ":count", the channel group's stream count is 0.
             EXPECT_EQ(a.m_racInstanceId, 5);
             EXPECT_EQ(a.m_racInstStreams, 0);
         }},
        {"phases",
         {"agent", "-p", "1", "-p", "3", "-p", "4"},
         0,
         "flags instead of job-mode bits",
         [](A& a) {
             // -p 1 sets control-file restore, 3 and 4 table restore, and 2 data restore; none of
             // them touches the job mode.
             EXPECT_TRUE(a.m_ctrlFileRestore);
             EXPECT_TRUE(a.m_tableRestore);
             EXPECT_FALSE(a.m_dataRestore);
             EXPECT_EQ(a.GetJobMode(), 0u);
         }},
        {"task id in any case",
         {"agent", "-TaSkID", "77"},
         0,
         "the task, not the job id",
         [](A& a) {
             // The word is matched in any case and fills the task id, leaving the job id at 0.
             EXPECT_EQ(a.m_taskId, 77);
             EXPECT_EQ(a.m_initArgs.jobId, 0);
         }},
        {"sequence",
         {"agent", "-sequence", "123456789012"},
         0,
         "",
         [](A& a) { EXPECT_EQ(a.m_guiSeqNum, 123456789012LL); }},
        {"sequence without number",
         {"agent", "-sequence", "5", "-sequence", "x", "-sequence", "6abc"},
         0,
         "",
         [](A& a) { EXPECT_EQ(a.m_guiSeqNum, 5); }},
        {"numbers that are none keep what came before",
         {"agent", "-jm",  "2",           "-jm",  "0x20",  "-mav",    "3",   "-mav",    "3.5", "-sid",
          "33",    "-sid", "99999999999", "-bap", "1",     "-bap",    "0x0", "-rap",    "1",   "-rap",
          "-",     "-chg", "2:3",         "-chg", "4x:5y", "-taskId", "77",  "-TASKID", ""},
         0,
         "",
         [](A& a) {
             // Each second value ("0x20", "3.5", "99999999999", "0x0", "-", "4x:5y", "") is
             // refused, and the first one given stays.
             EXPECT_EQ(a.GetJobMode(), 2u);
             EXPECT_EQ(a.m_initArgs.mav, 3);
             EXPECT_EQ(a.m_srcInstanceId, 33);
             EXPECT_TRUE(a.m_initArgs.bap);
             EXPECT_TRUE(a.m_initArgs.restoreArgs.rap);
             EXPECT_EQ(a.m_racInstanceId, 2);
             EXPECT_EQ(a.m_racInstStreams, 3);
             EXPECT_EQ(a.m_taskId, 77);
         }},
        {"restore's job id is no other word's number",
         {"agent", "RESTORE", "7", "-jt", "1234tok"},
         0,
         "",
         [](A& a) {
             // "1234tok" belongs to -jt, so RESTORE gets no job id; the job id stays 0 while the
             // parse still succeeds.
             EXPECT_EQ(a.m_taskId, 7);
             EXPECT_EQ(a.m_initArgs.jobId, 0);
         }},
        {"sap restore's job id that is none",
         {"agent", "SAPRESTORE", "0x7", "12abc"},
         0,
         "",
         [](A& a) {
             // Neither "0x7" nor "12abc" is a whole number, so task and job id both stay 0.
             EXPECT_EQ(a.m_taskId, 0);
             EXPECT_EQ(a.m_initArgs.jobId, 0);
         }},
        {"flags",
         {"agent", "-df", "-data", "-logs", "-version", "-restart", "-vexcmdoracle", "-snap", "-snapClone", "-tc",
          "-tr", "-PREVIEW", "-vss"},
         0,
         "flags instead of job-mode bits",
         [](A& a) {
             // Each of these words sets its own member flag; none sets a job-mode bit.
             EXPECT_TRUE(a.m_dfFlag && a.m_dataBackup && a.m_logsBackup && a.m_initArgs.version && a.m_restart);
             EXPECT_TRUE(a.IsVexCmdOracleJob() && a.m_snap && a.m_snapClone && a.m_tableBrowse);
             EXPECT_TRUE(a.m_tableRestore && a.m_preview && a.m_vss);
             EXPECT_EQ(a.GetJobMode(), 0u);
         }},
        {"rac values",
         {"agent", "-rac", "-1", "-racOne", "1", "-pm", "2", "-snapJID", "88", "-bap", "1", "-rap", "0", "-rcp", "2"},
         0,
         "",
         [](A& a) {
             // "-rac -1" read as unsigned 64 bits is all ones, ~0ULL.
             EXPECT_EQ(a.m_racInstTokenId, ~0ULL);
             EXPECT_TRUE(a.m_racOneNode);
             EXPECT_TRUE(a.m_policyManagedRac);
             EXPECT_EQ(a.m_snapJobId, 88);
             EXPECT_TRUE(a.m_initArgs.bap);
             EXPECT_FALSE(a.m_initArgs.restoreArgs.rap);
             EXPECT_EQ(a.m_initArgs.restoreArgs.copy, 2u);
         }},
        {"rac instance name kept once",
         {"agent", "-racins", "orcl2", "-racins", "orcl3"},
         0,
         "",
         [](A& a) { EXPECT_STREQ(a.m_oraSID, "orcl2"); }},
        {"app id",
         {"agent", "BACKUP", "-a", "2:7"},
         0,
         "",
         [](A& a) {
             // "-a 2:7" is kept as text and also split: 2 goes to the fd id and 7 to the
             // application id.
             EXPECT_STREQ(a.m_appIdText, "2:7");
             EXPECT_EQ(a.m_initArgs.fdId, 2u);
             EXPECT_EQ(a.m_initArgs.appId, 7u);
         }},
        {"help",
         {"agent", "-cn", "early", "-help", "-cn", "late"},
         -1,
         "",
         [](A& a) { EXPECT_STREQ(a.m_clientName, "early"); }},
        // A value is stepped over with its word, whatever it says.
        {"newer words skipped, their values with them",
         {"agent", "-vhOffline", "-subTaskId", "-cn", "-cn", "x", "RACBrowse", "-cdm"},
         0,
         "the newer agent knows these words",
         [](A& a) {
             EXPECT_STREQ(a.m_clientName, "x");
             EXPECT_EQ(a.GetJobMode(), 0u);
         }},
        {"one word", {"agent"}, -1, "", [](A&) {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.newer[0] ? std::string(" (differs: ") + c.newer + ")" : ""));
        TestLegacyAgent fresh;
        // Words supplies argc and argv built from the case's list.
        EXPECT_EQ(fresh.ParseArgs(c.words.argc(), c.words.argv()), c.result);
        c.check(fresh);
    }
}

TEST_F(LegacyOptionsTest, MissingValueFailsAndKeepsEarlierSettings)
{
    // Each of these words, left last with no value, fails the parse, and the client name set
    // before it stays.
    const char* valueWords[] = {"RESTORE", "SAPRESTORE", "-vh",         "-vm",     "-cn",      "-jm",  "-mav",
                                "-jt",     "-ms",        "-numstreams", "-cl",     "-ins",     "-sid", "-at",
                                "-racins", "-selonline", "-a",          "-j",      "-bal",     "-bap", "-rap",
                                "-rcp",    "-p",         "-t",          "-rac",    "-racOne",  "-pm",  "-snapJID",
                                "-chg",    "-d",         "-qh",         "-taskId", "-sequence"};
    for (const char* word : valueWords) {
        SCOPED_TRACE(word);
        TestLegacyAgent fresh;
        Words words{"agent", "-cn", "early", word};
        EXPECT_EQ(fresh.ParseArgs(words.argc(), words.argv()), -1);
        EXPECT_STREQ(fresh.m_clientName, "early");
    }
}

// Each member's longest accepted value is `limit` characters; one more is refused whole rather
// than cut to fit.
TEST_F(LegacyOptionsTest, OverlongValuesAreRefusedNotCut)
{
    struct Case {
        const char* option;
        size_t limit;
        std::function<const char*(A&)> member;
    } cases[] = {
        {"-vh", 256, [](A& a) { return a.m_initArgs.serverName; }},
        {"-vm", 256, [](A& a) { return a.m_initArgs.vmName; }},
        {"-cn", 256, [](A& a) { return a.m_clientName; }},
        {"-d", 256, [](A& a) { return a.m_qhHostName; }},
        {"-jt", 63, [](A& a) { return a.m_jmToken; }},
        {"-a", 131, [](A& a) { return a.m_appIdText; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Digits keep an "-a" value valid, so only its length decides.
        const std::string fits = "1:" + std::string(c.limit - 2, '7');
        const std::string tooLong = fits + "7";
        TestLegacyAgent fresh;
        fresh.SetEvent(&event);
        // "RESTORE 5 9" makes the good parse complete; "RESTORE 5" alone would fail.
        Words good{"agent", "RESTORE", "5", "9", c.option, fits.c_str()};
        EXPECT_EQ(fresh.ParseArgs(good.argc(), good.argv()), 0);
        EXPECT_EQ(std::string(c.member(fresh)), fits);
        Words bad{"agent", c.option, tooLong.c_str()};
        EXPECT_EQ(fresh.ParseArgs(bad.argc(), bad.argv()), -1);
        // A refused value leaves the member as the good parse set it.
        EXPECT_EQ(std::string(c.member(fresh)), fits);
    }
    // A refused value is never written to the log; only its option and limit are named.
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find("1:777"), std::string::npos) << line.text;
    EXPECT_TRUE(Sim().HasLog("the value of -jt is longer than 63 characters"));
}

TEST_F(LegacyOptionsTest, DataMoverByClientId)
{
    sim::AppMgr().AddClient(c_moverId, "mover1", "mover1.example.com");
    Words known{"agent", "-d", "given", "-qh", "3"};
    // "-qh 3" replaces the -d host with text built from the registered client's names.
    ASSERT_EQ(agent.ParseArgs(known.argc(), known.argv()), 0);
    EXPECT_STREQ(agent.m_qhHostName, "mover1*mover1.example.com*7010*7012");
    // A data mover the server cannot be asked about would leave the job on
    // another one.
    TestLegacyAgent other;
    Words unknown{"agent", "-d", "given", "-qh", "99"};
    // An unknown client fails the parse and keeps the -d host.
    EXPECT_EQ(other.ParseArgs(unknown.argc(), unknown.argv()), -1);
    EXPECT_STREQ(other.m_qhHostName, "given");
    TestLegacyAgent unread;
    // The fault is set one past the calls made so far, so it lands on the lookup that this parse
    // makes.
    Sim().Fail(call::KYClient::getNetworkHostnameMangled,
               static_cast<int>(Sim().Count(call::KYClient::getNetworkHostnameMangled)) + 1);
    EXPECT_EQ(unread.ParseArgs(known.argc(), known.argv()), -1);
    EXPECT_STREQ(unread.m_qhHostName, "given");
    EXPECT_TRUE(Sim().HasLog("Query of data mover client [3] failed"));
}

}  // namespace
