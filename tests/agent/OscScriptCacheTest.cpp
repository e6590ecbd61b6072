/*
 * Tests the agent's per-subclient cache of the RMAN script for OSC log backups, kept under
 * JobResults/OSCLogBackupScripts, and the registry value named after the instance that records
 * "subclient-subtask-22". StoreOSCLogBackupXML writes the cache and the value in the
 * direct-to-mover mode and removes the value in the other modes; RetrieveOSCLogBackupXML hands the
 * cache back only while it is young enough, not marked dirty after its write, and kept privately
 * by this user; FetchOscBackupXMLForCLI turns value and cache into job parameters for an
 * argument-less log backup. Most tests first store through a context built by Context, then spoil
 * the file, folder, age, indicator or value and check what each call does.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "tav/OracleOSCBackupScriptCache.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

typedef Tav::OracleOSCBackupScriptCache Cache;

const long long c_subTaskId = 9001;
const char* const c_valueName = "nLOGBACKUPTODISK_ORCL";
// The direct mode: without eJmOscDirectToMover a store removes the value instead of writing it.
const unsigned long long c_direct = C::eJmOscDirectToMover | C::eJmOscDiskBackup | C::eJmLogsPhase;
const unsigned long long c_backupMode = C::eJmBackup;
// 8 × 60 × 60 = 28800 s, the oldest cache retrieval still uses.
const time_t c_maxAge = 8 * 60 * 60;

class OscScriptCacheTest : public AgentFixture {
protected:
    // The subclient id names the folder; id 0 gives no path at all.
    std::string CacheDir() const { return m_home + "/JobResults/OSCLogBackupScripts/" + std::to_string(c_subclientId); }
    std::string CacheFile() const { return CacheDir() + "/OSCLogBackup.xml"; }
    std::string DirtyFile() const { return CacheDir() + "/OSCCacheDirty"; }

    // A context of instance "orcl" whose cached record holds `script`.
    boost::shared_ptr<OraBaseContext> Context(unsigned long long jobMode, const char* script = "run { }")
    {
        // A null script leaves the context without a cached record, which the store treats as
        // nothing to write.
        MakeContext(jobMode);
        ctx->AllocateOracleProp();
        ctx->GetOracleProp()->m_dbName = "orcl";
        ctx->SetSubTaskId(static_cast<unsigned long long>(c_subTaskId), true);
        if (script)
            ctx->GetOSCBackupScriptCachePtr(true)->setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, script,
                                                             Cache::c_classCheck, Cache::c_rmanScriptCheck);
        // Ownership moves from the fixture's ctx into the shared pointer the store functions take.
        return boost::shared_ptr<OraBaseContext>(ctx.release());
    }
    static std::string Value()
    {
        std::string value;
        RegistryStore::Read("OracleAgent", c_valueName, value);
        return value;
    }
    // With c_subTaskId 9001 this is "<subclient>-9001-22", the value a direct store writes.
    std::string Expected() const { return std::to_string(c_subclientId) + "-" + std::to_string(c_subTaskId) + "-22"; }
    void Age(time_t mtime)
    {
        // Both access and modification time are set, so the cache's age reads as mtime whichever
        // stamp is checked.
        struct utimbuf times = {mtime, mtime};
        ASSERT_EQ(::utime(CacheFile().c_str(), &times), 0);
    }
    int Retrieve(bool ignoreAge, std::unique_ptr<Cache>& holder)
    {
        // 0 with a filled holder means the cache is used; -1 with an empty holder means it is
        // refused.
        return OraAgentBase20::RetrieveOSCLogBackupXML(static_cast<uint32_t>(c_subclientId), ignoreAge, holder);
    }
};

TEST_F(OscScriptCacheTest, StoreWithoutARecordTouchesNothing)
{
    auto context = Context(c_direct, nullptr);
    EXPECT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    EXPECT_FALSE(std::filesystem::exists(CacheDir()));
    EXPECT_EQ(Value(), "");
}

TEST_F(OscScriptCacheTest, DirectStoreWritesAPrivateCacheAndTheValueOnce)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    EXPECT_EQ(Value(), Expected());
    struct stat info;
    ASSERT_EQ(::lstat(CacheFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // No group or other bits on the file, and below on its folder.
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(::stat(CacheDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The reset makes the count cover only the second store, whose value equals the stored one.
    Sim().Reset();
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    EXPECT_EQ(Sim().Count(sim::call::Registry::SetRegString), 0u) << "an equal value is left alone";

    // A file system may stamp the file from a finer clock than time() reads,
    // a second ahead at a second's turn; a time in the future counts as too old.
    Age(std::time(nullptr) - 1);
    std::unique_ptr<Cache> holder;
    ASSERT_EQ(Retrieve(false, holder), 0);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->getstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, Cache::c_classCheck,
                                Cache::c_rmanScriptCheck),
              "run { }");
}

TEST_F(OscScriptCacheTest, StoreOutsideTheDirectModeRemovesTheValue)
{
    // Without eJmOscDirectToMover: the first store finds no value and issues no delete; after one
    // is written the second removes it.
    auto context = Context(C::eJmOscDiskBackup | C::eJmLogsPhase);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    EXPECT_EQ(Sim().Count(sim::call::Registry::DeleteRegistry), 0u) << "no value, nothing to delete";
    RegistryStore::Write("OracleAgent", c_valueName, "1-2-22");
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    EXPECT_EQ(Value(), "");
}

// The value is named after the instance, a text of the server: with a NUL
// inside, the name would reach the configuration cut at the NUL, as the name
// of the value of the instance that the part before it names. The store
// neither reads, writes nor deletes a value under it, and says so.
TEST_F(OscScriptCacheTest, AnInstanceNameWithANulInsideNamesNoValue)
{
    const struct {
        const char* name;
        unsigned long long mode;
        sim::CallName refused;
    } cases[] = {
        {"the direct mode's write", c_direct, sim::call::Registry::SetRegString},
        {"the other modes' delete", C::eJmOscDiskBackup | C::eJmLogsPhase, sim::call::Registry::DeleteRegistry},
    };
    const std::string stored = "77-88-22";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryStore::Write("OracleAgent", c_valueName, stored);
        auto context = Context(c.mode);
        // Six bytes, the NUL in the middle; the log shows the name upper-cased with the NUL
        // escaped.
        context->GetOracleProp()->m_dbName = std::string("orcl\0x", 6);
        Sim().Reset();
        EXPECT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
        EXPECT_EQ(Sim().Count(c.refused), 0u);
        // No mutex is locked either, so the refusal comes before any registry work begins.
        EXPECT_EQ(Sim().Count(sim::call::KyNamedMutex::lock), 0u);
        EXPECT_EQ(Value(), stored);
        EXPECT_TRUE(Sim().HasLog("Not updating the registry [nLOGBACKUPTODISK_ORCL\\x00X]: the name holds a NUL"));
    }
}

TEST_F(OscScriptCacheTest, AgeAndDirtyMarkDecideWhetherTheCacheIsUsed)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    const time_t now = std::time(nullptr);
    // A margin of a minute keeps the limit cases clear of the clock's tick.
    // The indicator's first word is its time, read whole: a word that is no
    // whole number is no time, and discards nothing.
    const std::string noIndicator = "(none)";
    const struct {
        const char* what;
        time_t mtime;
        std::string dirty;  // "{mtime}", "{later}": that time; noIndicator: none
        bool ignoreAge;
        bool used;
    } cases[] = {
        {"fresh", now, noIndicator, false, true},
        {"just under 8 hours", now - c_maxAge + 60, noIndicator, false, true},
        {"over 8 hours", now - c_maxAge - 60, noIndicator, false, false},
        {"in the future", now + 3600, noIndicator, false, false},
        {"old but age ignored", now - 10 * c_maxAge, noIndicator, true, true},
        {"dirty at the write", now - 100, "{mtime}\n", false, true},
        {"dirty after the write", now - 100, "{later}\n", false, false},
        {"dirty after the write, age ignored", now - 100, "{later}\n", true, true},
        {"dirty after the write, blanks around, a word behind", now - 100, " \t{later} soon\n", false, false},
        {"dirty after the write, no line end", now - 100, "+{later}", false, false},
        {"letters behind the number", now - 100, "{later}abc\n", false, true},
        {"a fraction", now - 100, "{later}.5\n", false, true},
        {"a NUL inside the word", now - 100, std::string("{later}\0", 8) + "1\n", false, true},
        {"indicator without a number", now - 100, "soon\n", false, true},
        {"empty indicator", now - 100, "", false, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(DirtyFile());
        // For each case the indicator is removed, then written only when the case names one.
        if (c.dirty != noIndicator) {
            std::string text = c.dirty;
            // {mtime} becomes the cache's time and {later} one second after it; with mtime now−100
            // the indicator says now−99, later than the write, so the cache is discarded unless
            // age is ignored.
            for (const char* mark : {"{mtime}", "{later}"}) {
                const size_t at = text.find(mark);
                if (at != std::string::npos)
                    text.replace(at, std::strlen(mark),
                                 std::to_string(std::string(mark) == "{mtime}" ? c.mtime : c.mtime + 1));
            }
            // The indicator is made 0600, like the private files the agent itself writes.
            std::ofstream(DirtyFile()) << text;
            ::chmod(DirtyFile().c_str(), 0600);
        }
        // The cache is stamped after the indicator is written, so its time is exactly c.mtime.
        Age(c.mtime);
        std::unique_ptr<Cache> holder;
        EXPECT_EQ(Retrieve(c.ignoreAge, holder), c.used ? 0 : -1) << c.what;
        EXPECT_EQ(static_cast<bool>(holder), c.used) << c.what;
    }
}

// A cache exactly eight hours old is still used; a second older it is not.
// The age is reckoned on the real clock, so a try during which the second
// turned tells nothing and is made again.
TEST_F(OscScriptCacheTest, EightHoursIsTheLastUsableAge)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    const int c_tries = 10;
    const struct {
        const char* what;
        time_t age;
        bool used;
    } cases[] = {
        {"exactly 8 hours", c_maxAge, true},
        {"a second more", c_maxAge + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool decided = false;
        // Up to ten tries; a try counts only if time() read the same second before and after,
        // since otherwise the measured age is one second off.
        for (int i = 0; i < c_tries && !decided; ++i) {
            const time_t now = std::time(nullptr);
            Age(now - c.age);
            std::unique_ptr<Cache> holder;
            const int result = Retrieve(false, holder);
            if (std::time(nullptr) != now)
                continue;
            decided = true;
            EXPECT_EQ(result, c.used ? 0 : -1);
            EXPECT_EQ(static_cast<bool>(holder), c.used);
        }
        EXPECT_TRUE(decided) << "the second turned during every try";
    }
}

TEST_F(OscScriptCacheTest, ACacheOthersCouldHaveWrittenIsRefused)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    std::unique_ptr<Cache> holder;

    // Three refusals follow: a file others may read, a link to a file elsewhere, and a file owned
    // by another user.
    ASSERT_EQ(::chmod(CacheFile().c_str(), 0644), 0);
    EXPECT_EQ(Retrieve(true, holder), -1);
    EXPECT_FALSE(holder);

    ASSERT_EQ(::chmod(CacheFile().c_str(), 0600), 0);
    const std::string planted = TempDir() + "/planted.xml";
    std::filesystem::rename(CacheFile(), planted);
    ASSERT_EQ(::symlink(planted.c_str(), CacheFile().c_str()), 0);
    EXPECT_EQ(Retrieve(true, holder), -1);
    EXPECT_FALSE(holder);

    // Giving the file to nobody needs chown, which only root may do for another user.
    if (::geteuid() == 0) {
        std::filesystem::remove(CacheFile());
        std::filesystem::rename(planted, CacheFile());
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(CacheFile().c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(Retrieve(true, holder), -1);
        EXPECT_FALSE(holder);
    }
}

// The cache and its dirty indicator steer later log backups: they are kept and
// taken only in a folder of this user, no link, that nobody else may enter.
TEST_F(OscScriptCacheTest, TheCacheFolderIsThisUsersAlone)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    // "1" makes the instance associated to a dump sweep schedule, which is when marking writes the
    // indicator.
    InstanceRecord().Set("dumpSweepSchedule", "1");
    TestAgent agent;
    // A second agent in backup mode with the ids and instance set, as MakeTheOscScriptCacheDirty
    // needs them to find the folder.
    GiveContext(agent, c_backupMode);
    agent.m_context->SetClientId(c_clientId);
    agent.m_context->SetInstanceId(c_instanceId);
    agent.m_context->SetOscSubclientId(c_subclientId);
    Ctx(agent).SetInstanceForTest(new OracleInstance(c_instanceId));

    agent.MakeTheOscScriptCacheDirty();
    struct stat info;
    ASSERT_EQ(::lstat(DirtyFile().c_str(), &info), 0);
    // The indicator is written without group or other bits.
    EXPECT_EQ(info.st_mode & 077, 0u);
    std::filesystem::remove(DirtyFile());

    // A sweep association that cannot be read still marks the cache.
    InstanceRecord().Set("dumpSweepSchedule", "0");
    agent.MakeTheOscScriptCacheDirty();
    EXPECT_FALSE(std::filesystem::exists(DirtyFile()));
    // A failing lookup still marks, so an unknown association never leaves a stale cache in use.
    sim::Simulation::Get().Fail(sim::call::Instance::isInstanceAssociatedToDumpSweepSchedule);
    agent.MakeTheOscScriptCacheDirty();
    EXPECT_TRUE(std::filesystem::exists(DirtyFile()));
    sim::Simulation::Get().ClearFaults();
    std::filesystem::remove(DirtyFile());
    // One the record does not hold is no association: nothing is marked.
    InstanceRecord().Set("dumpSweepSchedule", "1");
    // The lookup answers as an unset value; the fault must fire and still nothing is marked.
    sim::Simulation::Get().Fail(sim::call::Instance::isInstanceAssociatedToDumpSweepSchedule, 0, readanswer::c_notSet);
    agent.MakeTheOscScriptCacheDirty();
    EXPECT_TRUE(sim::Simulation::Get().UnfiredFaults().empty());
    EXPECT_FALSE(std::filesystem::exists(DirtyFile()));
    sim::Simulation::Get().ClearFaults();

    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    // The link's target is private too, so only the link itself makes the folder wrong.
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0700), 0);
    const std::string kept = TempDir() + "/kept";
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a folder others may enter", [&] { ASSERT_EQ(::chmod(CacheDir().c_str(), 0755), 0); }},
        {"a link to a folder",
         [&] {
             std::filesystem::rename(CacheDir(), kept);
             // The copy gives the link a target holding a valid cache, so refusal comes from the
             // link and not from a missing file.
             std::filesystem::copy(kept, elsewhere);
             ASSERT_EQ(::symlink(elsewhere.c_str(), CacheDir().c_str()), 0);
         }},
    };
    // After each spoil the folder is refused by all three calls: no indicator, no retrieval, and a
    // store that fails with -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        agent.MakeTheOscScriptCacheDirty();
        EXPECT_FALSE(std::filesystem::exists(DirtyFile()));
        std::unique_ptr<Cache> holder;
        EXPECT_EQ(Retrieve(true, holder), -1);
        EXPECT_FALSE(holder);
        EXPECT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), -1);
    }
}

TEST_F(OscScriptCacheTest, ArgumentLessFetchReadsTheValueAndTheCache)
{
    auto context = Context(c_direct);
    ASSERT_EQ(OraAgentBase20::StoreOSCLogBackupXML(context), 0);
    // Ten times the limit old: an argument-less fetch uses the cache at any age.
    Age(std::time(nullptr) - 10 * c_maxAge);  // age never matters here

    const struct {
        const char* what;
        const char* value;  // null: none stored
        int subclient;
        long long subTask;
        unsigned long appType;
        bool direct;
    } cases[] = {
        {"no value", nullptr, 0, 0, 7, false},
        {"no separator", "12345", 0, 0, 7, false},
        {"sub-task 0", "6-0-22", 6, 0, KY_APPTYPE_ORACLE, false},
        // A number beyond its width is none, not one cut to it (2^32 + 6 is no subclient 6).
        {"a subclient id no int holds", "4294967302-9-22", 0, 9, KY_APPTYPE_ORACLE, false},
        {"a sub-task id beyond 64 bits", "6-99999999999999999999-22", 6, 0, KY_APPTYPE_ORACLE, false},
        {"two parts, no cache for them", "6-9", 0, 0, 0, false},
        {"the stored value", "{stored}", static_cast<int>(c_subclientId), c_subTaskId, KY_APPTYPE_ORACLE, true},
    };
    for (const auto& c : cases) {
        RegistryStore::Delete("OracleAgent", c_valueName);
        if (c.value)
            RegistryStore::Write("OracleAgent", c_valueName, std::string(c.value) == "{stored}" ? Expected() : c.value);
        int subclient = 0;
        long long subTask = 0;
        // appType starts at 7 so the cases show where the fetch leaves it untouched ("no value",
        // "no separator") and where it sets it.
        unsigned long appType = 7;
        unsigned long long jobMode = c_backupMode;
        long long start = 0;
        std::unique_ptr<Cache> holder;
        // The fetch returns true in every case here, including ones that yield no cache.
        EXPECT_TRUE(OraAgentBase20::FetchOscBackupXMLForCLI(1, "orcl", true, subclient, subTask, appType, jobMode,
                                                            start, holder))
            << c.what;
        EXPECT_EQ(subclient, c.subclient) << c.what;
        EXPECT_EQ(subTask, c.subTask) << c.what;
        EXPECT_EQ(appType, c.appType) << c.what;
        // Only a usable value and cache add the disk-backup and direct-to-mover flags to the job
        // mode.
        EXPECT_EQ(jobMode, c.direct ? c_backupMode | C::eJmOscDiskBackup | C::eJmOscDirectToMover : c_backupMode)
            << c.what;
        EXPECT_EQ(static_cast<bool>(holder), c.direct) << c.what;
        if (c.direct) {
            EXPECT_GT(start, 0);
            // The start time comes back positive and on a whole minute.
            EXPECT_EQ(start % 60, 0);
        }
    }
}

TEST_F(OscScriptCacheTest, FetchAppliesOnlyToAnArgumentLessLogBackup)
{
    RegistryStore::Write("OracleAgent", c_valueName, "5-9-22");
    const struct {
        const char* what;
        int argc;
        const char* instance;
        bool logBackup;
        unsigned long long jobMode;
    } cases[] = {
        {"arguments", 2, "orcl", true, c_backupMode},
        {"no backup", 1, "orcl", true, C::eJmRestore},
        {"no instance", 1, nullptr, true, c_backupMode},
        {"no log backup", 1, "orcl", false, c_backupMode},
    };
    for (const auto& c : cases) {
        int subclient = 0;
        long long subTask = 0;
        unsigned long appType = 0;
        unsigned long long jobMode = c.jobMode;
        long long start = 0;
        std::unique_ptr<Cache> holder;
        // Each case misses one precondition, so the fetch returns false and leaves the subclient
        // and job mode as they were.
        EXPECT_FALSE(OraAgentBase20::FetchOscBackupXMLForCLI(c.argc, c.instance, c.logBackup, subclient, subTask,
                                                             appType, jobMode, start, holder))
            << c.what;
        EXPECT_EQ(subclient, 0) << c.what;
        EXPECT_EQ(jobMode, c.jobMode) << c.what;
    }
}

TEST_F(OscScriptCacheTest, CacheDirectoryNeedsAnApplicationId)
{
    // Application id 0 gives an empty folder path, and retrieval under it fails with -1.
    EXPECT_EQ(OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath(0), "");
    EXPECT_EQ(OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath(c_subclientId), CacheDir());
    std::unique_ptr<Cache> holder;
    EXPECT_EQ(OraAgentBase20::RetrieveOSCLogBackupXML(0, true, holder), -1);
}

}  // namespace
