#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "contexts/RacContext.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/FaultSweep.h"

// The context factory's OSC disk-backup way: a log backup to disk whose
// sub-task names it gets its context from the script cached by an earlier
// run, without asking the Varnhub server, and falls back to the server when
// the cache cannot be used.
namespace {

const long long c_oscSubTask = 9001;
const long long c_oscStartTime = 1700000000;
const char* const c_cachedScript = "run { backup archivelog all; } # -j 1234 -startTime 160";
const char* const c_rewrittenScript = "run { backup archivelog all; } # -j 9001 -startTime 1700000000";
const char* const c_cachedHome = "/u01/cached";
const time_t c_oscCacheMaxAge = 8 * 60 * 60;
const unsigned long long c_oscLogBackup = C::eJmBackup | C::eJmLogsPhase;

// The words of an OSC log backup to disk of subclient 5, plus `extra`.
std::vector<std::string> OscWords(const std::vector<std::string>& extra = {}, const char* appType = "22")
{
    std::vector<std::string> words{"agent", "BACKUP",     "-logs",     "-jm",   std::to_string(C::eJmOscDiskBackup),
                                   "-a",    "1:5",        "-at",       appType, "-subTaskId",
                                   "9001",  "-startTime", "1700000000"};
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

// The same words on a RAC node that does not control the job.
std::vector<std::string> NodeWords(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> words = OscWords(extra, "80");
    *(std::find(words.begin(), words.end(), "-jm") + 1) = std::to_string(C::eJmOscDiskBackup | C::eJmRacNonCtrlBrowse);
    return words;
}

class OscFactoryTest : public AgentFixture {
protected:
    std::string OscCacheDir() const
    {
        return m_home + "/JobResults/OSCLogBackupScripts/" + std::to_string(c_subclientId);
    }
    std::string OscCacheFile() const { return OscCacheDir() + "/OSCLogBackup.xml"; }

    // What an earlier log backup of instance "orcl" left: its prepared
    // context written into the cache, as the agent stores it after a run.
    void StoreEarlierRun(const char* script = c_cachedScript)
    {
        MakeContext(c_oscLogBackup | C::eJmOscDiskBackup | C::eJmOscDirectToMover);
        ctx->SetClientId(c_clientId);
        ctx->SetInstanceId(c_instanceId);
        ctx->SetInstanceForTest(new OracleInstance(c_instanceId));
        ctx->SetSubTaskId(static_cast<unsigned long long>(c_oscSubTask), true);
        ctx->SetBackupStartTime(160);
        ctx->AllocateOracleProp();
        OracleProp_t& prop = *ctx->GetOracleProp();
        prop.m_dbName = "orcl";
        prop.m_oracleHome = c_cachedHome;
        prop.m_tnsAdmin = "/u01/tns";
        prop.m_oraOSUser = "oracle";
        prop.m_sid = "ORCL";
        prop.m_connectService = "orcl_svc";
        ctx->SetRmanNoCatalog(true);
        ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
        ctx->GetOSCBackupScriptCachePtr(true);
        ASSERT_EQ(ctx->PopulateOSCBackupCacheFromContext(script), 0);
        boost::shared_ptr<OraBaseContext> earlier(ctx.release());
        ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(earlier), 0);
        ASSERT_TRUE(std::filesystem::exists(OscCacheFile()));
        // A file system may stamp the file from a finer clock than time()
        // reads, a second ahead at a second's turn, and a cache from the
        // future counts as too old: the earlier run ended a second ago.
        AgeOscCache(1);
        Sim().Reset();
        SeedBase();
    }
    void AgeOscCache(time_t age)
    {
        const time_t when = std::time(nullptr) - age;
        struct utimbuf times = {when, when};
        ASSERT_EQ(::utime(OscCacheFile().c_str(), &times), 0);
    }

    boost::shared_ptr<OraBaseContext> CreateFromWords(std::vector<std::string> words, unsigned long long callerMode = 0)
    {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        return OraAgentBase20::CreateContext(static_cast<int>(words.size()), argv.data(), callerMode, "oraagent",
                                             &event, eContextInitFull);
    }
    // An argument-less run, as RMAN starts the SBT library of a log backup of instance "orcl".
    boost::shared_ptr<OraBaseContext> CreateArgumentLess()
    {
        char program[] = "agent";
        char* argv[] = {program, nullptr};
        return OraAgentBase20::CreateContext(1, argv, c_oscLogBackup, "oraagent", &event, eContextInitFull, "orcl",
                                             true);
    }

    // The lines of the OSC way that the log writer took, in order (each ends
    // in its source line, which is left out here).
    std::vector<std::string> OscWriterLines() const
    {
        static const char* const lines[] = {"Setting VH offline for SBT backup vhOffline ",
                                            "setting VH offline",
                                            "Script Cache not present or may be corrupt, retrieving options from VH",
                                            "Successfully created context",
                                            "OSC Rman script cache is corrupt, therefore retrieving from Varnhub",
                                            "Failed to initialize DataServer context"};
        std::vector<std::string> seen;
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            for (const char* wanted : lines)
                if (line.kind == "Writer" && line.text.rfind(std::string(wanted) + " (line ", 0) == 0)
                    seen.push_back(wanted);
        return seen;
    }
};

// The cache of the sub-task's subclient fills the context: the job runs as
// the sub-task, at the start time of its words, with the connection the
// cache holds, and nothing is asked of the Varnhub server.
TEST_F(OscFactoryTest, CachedScriptMakesTheContextWithoutTheServer)
{
    StoreEarlierRun();
    const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetJobId(), c_oscSubTask);
    EXPECT_EQ(made->GetSubTaskId(), static_cast<unsigned long long>(c_oscSubTask));
    EXPECT_EQ(made->GetBackupStartTime(), c_oscStartTime);
    EXPECT_EQ(made->GetJobMode(), c_oscLogBackup | C::eJmOscDiskBackup);
    EXPECT_EQ(made->GetAppType(), KY_APPTYPE_ORACLE);
    EXPECT_EQ(made->GetFendralId(), 1);
    EXPECT_EQ(made->GetSubclientId(), c_subclientId);
    EXPECT_EQ(made->GetOscLogBackupSweepObj().m_oscSubclientId, static_cast<unsigned long long>(c_subclientId));
    EXPECT_FALSE(made->IsVHOffline());
    EXPECT_EQ(made->GetOSCRmanScript(), c_rewrittenScript);
    const std::string commandLine = made->GetClientCommandLine();
    EXPECT_NE(commandLine.find("-j 9001"), std::string::npos) << commandLine;
    EXPECT_NE(commandLine.find("-startTime 1700000000"), std::string::npos) << commandLine;
    ASSERT_NE(made->GetOracleProp(), nullptr);
    EXPECT_EQ(made->GetOracleProp()->m_oracleHome, c_cachedHome);
    EXPECT_EQ(made->GetOracleProp()->m_sid, "ORCL");
    EXPECT_EQ(made->GetOracleProp()->m_oraOSUser, "oracle");
    EXPECT_EQ(made->GetEvent(), &event);
    // Nothing was asked of the server, or of any other product library.
    EXPECT_EQ(CallNames(), std::vector<std::string>{});
    EXPECT_EQ(made->GetOracleInstance(), nullptr);
    EXPECT_EQ(made->GetApplicationId(), nullptr);
    EXPECT_EQ(OscWriterLines(), (std::vector<std::string>{"Successfully created context"}));

    // Outside the logs phase the sub-task names the job all the same.
    std::vector<std::string> notLogs = OscWords();
    notLogs.erase(std::find(notLogs.begin(), notLogs.end(), "-logs"));
    const boost::shared_ptr<OraBaseContext> outside = CreateFromWords(notLogs);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->GetJobId(), c_oscSubTask);
    EXPECT_EQ(outside->GetOSCRmanScript(), c_rewrittenScript);
}

// How long a cache is used follows whether the server is offline: offline,
// the cache is the only source and its age does not matter.
TEST_F(OscFactoryTest, OfflineServerTakesACacheOfAnyAge)
{
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        time_t age;
        bool fromCache;
    };
    const Case cases[] = {
        {"fresh cache", {}, 0, true},
        {"old cache", {}, 2 * c_oscCacheMaxAge, false},
        {"old cache, server offline", {"-vhOffline"}, 2 * c_oscCacheMaxAge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreEarlierRun();
        AgeOscCache(c.age);
        const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords(c.extra));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetOSCRmanScript(), c.fromCache ? c_rewrittenScript : "");
        EXPECT_EQ(made->GetOracleInstance() != nullptr, !c.fromCache);
        const bool offline = !c.extra.empty();
        EXPECT_EQ(made->IsVHOffline(), offline);
        EXPECT_EQ(made->IsVarnhubLessOscDiskBackupMode(), offline);
        EXPECT_EQ(Sim().HasLog("setting VH offline"), offline);
        Sim().Reset();
        SeedBase();
        std::filesystem::remove_all(OscCacheDir());
    }
}

// RMAN starts the SBT library of a log backup without arguments: the
// configuration names the sub-task and its subclient, the cache holds the
// rest, and the server counts as offline.
TEST_F(OscFactoryTest, ArgumentLessLogBackupRunsFromTheCacheOffline)
{
    StoreEarlierRun();
    std::string value;
    RegistryStore::Read("OracleAgent", "nLOGBACKUPTODISK_ORCL", value);
    ASSERT_EQ(value, "5-9001-22");
    AgeOscCache(2 * c_oscCacheMaxAge);
    const boost::shared_ptr<OraBaseContext> made = CreateArgumentLess();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetJobId(), c_oscSubTask);
    EXPECT_EQ(made->GetSubTaskId(), static_cast<unsigned long long>(c_oscSubTask));
    EXPECT_TRUE(made->IsVHOffline());
    EXPECT_TRUE(made->IsVarnhubLessOscDiskBackupMode());
    EXPECT_EQ(made->GetJobMode(), c_oscLogBackup | C::eJmOscDiskBackup | C::eJmOscDirectToMover);
    EXPECT_EQ(made->GetSubclientId(), c_subclientId);
    ASSERT_NE(made->GetOracleProp(), nullptr);
    EXPECT_EQ(made->GetOracleProp()->m_oracleHome, c_cachedHome);
    const std::string script = made->GetOSCRmanScript();
    EXPECT_EQ(script.rfind("run { backup archivelog all; } # -j 9001 -startTime ", 0), 0u) << script;
    EXPECT_NE(script, c_cachedScript);
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 0u);
    EXPECT_EQ(OscWriterLines(), (std::vector<std::string>{"Setting VH offline for SBT backup vhOffline ",
                                                          "setting VH offline", "Successfully created context"}));
}

// A cache that cannot fill the context, or a type of the words that no
// context serves, leaves the job to the server: the factory then makes the
// context the normal way, from the subclient's records, and the sub-task
// still names the job.
TEST_F(OscFactoryTest, UnusableCacheFallsBackToTheServer)
{
    struct Case {
        const char* name;
        const char* script;   // the earlier run's script; null: no earlier run
        const char* garbage;  // written over the cache file, or null
        const char* appType;  // of the words
        std::vector<std::string> lines;
    };
    const std::string notPresent = "Script Cache not present or may be corrupt, retrieving options from VH";
    const std::string corrupt = "OSC Rman script cache is corrupt, therefore retrieving from Varnhub";
    const Case cases[] = {
        // The holder keeps the empty record it was made with: only a file read
        // and refused empties it.
        {"no cache", nullptr, nullptr, "22", {corrupt}},
        {"a cache that is no message", c_cachedScript, "<not a message", "22", {notPresent, corrupt}},
        {"a cache without a script", "", nullptr, "22", {corrupt}},
        {"a type without a context", c_cachedScript, nullptr, "42", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(OscCacheDir());
        if (c.script)
            StoreEarlierRun(c.script);
        if (c.garbage) {
            std::ofstream(OscCacheFile(), std::ios::trunc) << c.garbage;
            AgeOscCache(1);
        }
        Sim().Reset();
        SeedBase();
        const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords({}, c.appType));
        ASSERT_TRUE(made);
        EXPECT_EQ(OscWriterLines(), c.lines);
        EXPECT_EQ(made->GetAppType(), KY_APPTYPE_ORACLE);
        EXPECT_EQ(made->GetOSCRmanScript(), "");
        EXPECT_STREQ(made->GetClientCommandLine(), "");
        // Made from the server's records.
        EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 1u);
        EXPECT_NE(made->GetOracleInstance(), nullptr);
        EXPECT_EQ(made->GetInstanceId(), c_instanceId);
        EXPECT_EQ(made->GetJobId(), c_oscSubTask);
        EXPECT_EQ(made->GetSubTaskId(), static_cast<unsigned long long>(c_oscSubTask));
        EXPECT_EQ(Sim().Count(call::UpdateOSCRACDBStatus), 0u);
    }
}

// A disk backup forced to the data server cannot go on without its cache:
// no context, and the status goes to the RAC database's record (a RAC node
// that does not control the job excepted).
TEST_F(OscFactoryTest, ForcedDiskBackupWithoutACacheGetsNoContext)
{
    const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords({"-forceDiskBackup"}));
    EXPECT_FALSE(made);
    EXPECT_EQ(OscWriterLines(),
              (std::vector<std::string>{"OSC Rman script cache is corrupt, therefore retrieving from Varnhub",
                                        "Failed to initialize DataServer context"}));
    const std::vector<sim::CallRecord> status = Sim().CallsTo(call::UpdateOSCRACDBStatus);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].args, (std::vector<std::string>{"-1", std::to_string(c_subclientId)}));
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 0u);

    // With the cache there, the forced backup runs from it.
    StoreEarlierRun();
    const boost::shared_ptr<OraBaseContext> cached = CreateFromWords(OscWords({"-forceDiskBackup"}));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->GetOSCRmanScript(), c_rewrittenScript);
    EXPECT_EQ(Sim().Count(call::UpdateOSCRACDBStatus), 0u);

    // A RAC node that does not control the job runs no sub-task of its own:
    // without a cache it falls back to the server, forced or not.
    std::filesystem::remove_all(OscCacheDir());
    Sim().Reset();
    SeedBase();
    const boost::shared_ptr<OraBaseContext> fellBack = CreateFromWords(NodeWords({"-forceDiskBackup"}));
    ASSERT_TRUE(fellBack);
    EXPECT_EQ(Sim().Count(call::UpdateOSCRACDBStatus), 0u);
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 1u);
    EXPECT_EQ(fellBack->GetSubTaskId(), 0u);
    EXPECT_EQ(OscWriterLines(),
              std::vector<std::string>{"OSC Rman script cache is corrupt, therefore retrieving from Varnhub"});
}

// A RAC log backup takes its node from the cache through the RAC context's own reading.
TEST_F(OscFactoryTest, RacCacheFillsTheNodes)
{
    StoreEarlierRun();
    const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords({}, "80"));
    ASSERT_TRUE(made);
    const RacContext* rac = dynamic_cast<const RacContext*>(made.get());
    ASSERT_NE(rac, nullptr);
    EXPECT_EQ(made->GetAppType(), KY_APPTYPE_ORACLE_RAC);
    ASSERT_EQ(rac->GetRacInstances().size(), 1u);
    EXPECT_EQ(made->GetOSCRmanScript(), c_rewrittenScript);
    EXPECT_EQ(CallNames(), std::vector<std::string>{});

    // A node that does not control the job runs no sub-task of its own.
    const boost::shared_ptr<OraBaseContext> node = CreateFromWords(NodeWords());
    ASSERT_TRUE(node);
    EXPECT_NE(dynamic_cast<const RacContext*>(node.get()), nullptr);
    EXPECT_EQ(node->GetSubTaskId(), 0u);
    EXPECT_EQ(node->GetJobId(), 0);
}

// The server's records decide the context of a fallback: where they name a
// type no context serves, there is none, as on the normal way; the context
// made for the cache does not stand in for it.
TEST_F(OscFactoryTest, FallbackToAnUnsupportedTypeGivesNoContext)
{
    const KYAppType c_noContextType = static_cast<KYAppType>(42);
    Subclient().appType = c_noContextType;
    const boost::shared_ptr<OraBaseContext> made = CreateFromWords(OscWords());
    EXPECT_FALSE(made) << "a context of type " << (made ? made->GetAppType() : 0);
    EXPECT_TRUE(Sim().HasLog("AppType not supported"));
    EXPECT_TRUE(Sim().HasLog("context object not assigned.Fatal error."));
}

// `text` with the number after each "-startTime " left out: an argument-less
// run starts at its process's start time, which a forked run does not share.
std::string WithoutStartTime(std::string text)
{
    const std::string word = "-startTime ";
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t from = at + word.size();
        size_t to = from;
        while (to < text.size() && text[to] >= '0' && text[to] <= '9')
            ++to;
        text.erase(from, to - from);
    }
    return text;
}

// What a context made by the OSC way holds, to compare runs by.
std::string OscContextState(const boost::shared_ptr<OraBaseContext>& made)
{
    std::ostringstream out;
    const OracleProp_t* prop = made->GetOracleProp();
    out << std::hex << "mode=" << made->GetJobMode() << std::dec << " type=" << made->GetAppType()
        << " job=" << made->GetJobId() << " subTask=" << made->GetSubTaskId() << " offline=" << made->IsVHOffline()
        << " script=[" << made->GetOSCRmanScript() << "] line=[" << made->GetClientCommandLine()
        << "] home=" << (prop ? prop->m_oracleHome : "-") << " sid=" << (prop ? prop->m_sid : "-")
        << " instance=" << (made->GetOracleInstance() != nullptr);
    return WithoutStartTime(out.str());
}

// Each platform call of the OSC way made to fail in turn (from the words with
// the cache it makes none): argument-less from the cache, and from the words
// falling back to the server's records. A failed call gives no context, or
// the one the unfaulted run gives.
TEST_F(OscFactoryTest, OscWaySweep)
{
    for (const bool argumentLess : {true, false}) {
        SCOPED_TRACE(argumentLess ? "argument-less, from the cache" : "from the words, falling back");
        FaultSweep sweep(
            [&] {
                std::filesystem::remove_all(OscCacheDir());
                SeedBase();
                if (argumentLess)
                    StoreEarlierRun();
            },
            [&] {
                const boost::shared_ptr<OraBaseContext> made =
                    argumentLess ? CreateArgumentLess() : CreateFromWords(OscWords());
                if (!made)
                    return SweepOutcome::Failure();
                return SweepOutcome::Success(OscContextState(made));
            });
        // The lock orders the writers of the configuration value; each
        // replaces it whole, so a read without the lock still reads one value.
        sweep.Tolerate(call::KyNamedMutex::lock, "the configuration value is read whole without the lock too")
            .Tolerate(call::KyNamedMutex::unlock, "a release answers nothing the reader needs");
        EXPECT_GT(sweep.Run(), 0u);
    }
}

}  // namespace
