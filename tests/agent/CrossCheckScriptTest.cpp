/*
 * Tests how a cross-check script is stored and read back: StoreCrossCheckScript fills a message
 * from the context and writes it as OraCrossCheck_<job> under
 * JobResults/OracleCrossCheck/<instance> in the fixture's home, writing TempOraCrossCheck_<job>
 * first, and ReadCrossCheckScriptFile reads it into a message. The tests check the stored field
 * values, replacement without leftover temporary files, that failed stores keep the earlier
 * script, that the folder must belong to this user alone and must not be a link, and which paths a
 * read refuses. The last test runs CreateContext with -runcrosscheck -script and checks that the
 * script's values win over those given on the command line.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "msg/Tav/OraCrossCheckScript.h"
#include "tests/agent/AgentTestSupport.h"

namespace {

typedef Tav::OraCrossCheckScript Script;

// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;

class CrossCheckScriptTest : public AgentFixture {
protected:
    // The folder is per instance and the file per job, under the fixture's home.
    std::string ScriptDir() const { return m_home + "/JobResults/OracleCrossCheck/" + std::to_string(c_instanceId); }
    std::string ScriptPath() const { return ScriptDir() + "/OraCrossCheck_" + std::to_string(c_jobId); }

    boost::shared_ptr<OraBaseContext> Context(unsigned long long jobMode)
    {
        // MakeContext fills the fixture's ctx; release hands it to the shared pointer that the
        // store and CreateContext calls take.
        MakeContext(jobMode);
        ctx->SetInstanceId(c_instanceId);
        ctx->SetClientId(c_clientId);
        ctx->SetFendralId(3);
        return boost::shared_ptr<OraBaseContext>(ctx.release());
    }

    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(CrossCheckScriptTest, StoredScriptReadsBackAsTheJobWithoutTheRunsOwnBits)
{
    // The two bits besides eJmCrossCheck must be dropped from the stored job mode.
    const unsigned long long crossCheck = C::eJmCrossCheck, fromScript = C::eJmScriptCrossCheck,
                             readiness = C::eJmAgentReadiness;
    auto context = Context(crossCheck | fromScript | readiness);
    // Six streams are set, but the stored script holds 1, as the table below expects.
    context->SetStreams(6);
    Script stored;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(stored, context), 0);

    Script read;
    ASSERT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(ScriptPath(), read), 0);
    const struct {
        uint32_t field, tag;
        int64_t expected;
    } fields[] = {
        {Script::eSubclientId, Script::eSubclientIdTag, c_subclientId},
        {Script::eFendralId, Script::eFendralIdTag, 3},
        {Script::eInstanceId, Script::eInstanceIdTag, c_instanceId},
        {Script::eClientId, Script::eClientIdTag, c_clientId},
        {Script::eStreams, Script::eStreamsTag, 1},
        {Script::eJobId, Script::eJobIdTag, c_jobId},
        {Script::eJobMode, Script::eJobModeTag, static_cast<int64_t>(crossCheck)},
        {Script::eAppType, Script::eAppTypeTag, KY_APPTYPE_ORACLE},
    };
    for (const auto& f : fields)
        EXPECT_EQ(read.Field(f.field, f.tag), f.expected) << "field " << f.field;
}

TEST_F(CrossCheckScriptTest, StoringAgainReplacesTheScriptAndLeavesNoTemporaryFile)
{
    auto context = Context(C::eJmCrossCheck);
    Script first;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(first, context), 0);
    // The second store differs only in job mode, which shows which script survives.
    context->SetJobMode(C::eJmCrossCheck | C::eJmListing);
    Script second;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(second, context), 0);

    Script read;
    ASSERT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(ScriptPath(), read), 0);
    EXPECT_EQ(read.Field(Script::eJobMode, Script::eJobModeTag),
              static_cast<int64_t>(C::eJmCrossCheck | C::eJmListing));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptDir())) {
        // No file starting with "Temp" may remain after a store.
        EXPECT_EQ(entry.path().filename().string().rfind("Temp", 0), std::string::npos) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 1u);
    struct stat info;
    ASSERT_EQ(::stat(ScriptPath().c_str(), &info), 0);
    // Neither group nor others keep any permission bit on the script.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(CrossCheckScriptTest, StoreFailuresLeaveTheEarlierScript)
{
    auto context = Context(C::eJmCrossCheck);
    Script first;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(first, context), 0);
    const std::string before = Read(ScriptPath());

    // No instance: nothing to file the script under.
    context->SetInstanceId(0);
    context->SetJobMode(C::eJmListing);
    Script noInstance;
    EXPECT_EQ(OraAgentBase20::StoreCrossCheckScript(noInstance, context), -1);

    // The script's name is taken by a directory: the write does not land.
    context->SetInstanceId(c_instanceId);
    const std::string moved = ScriptPath() + ".kept";
    // The first script is moved aside so that its contents can be checked after the failed store.
    std::filesystem::rename(ScriptPath(), moved);
    // A directory that is not empty, with "inside" in it, cannot be replaced by the new file, so
    // the store must fail.
    ASSERT_TRUE(std::filesystem::create_directories(ScriptPath() + "/inside"));
    Script blocked;
    EXPECT_EQ(OraAgentBase20::StoreCrossCheckScript(blocked, context), -1);
    EXPECT_EQ(Read(moved), before);
    for (const auto& entry : std::filesystem::directory_iterator(ScriptDir()))
        EXPECT_EQ(entry.path().filename().string().rfind("Temp", 0), std::string::npos) << entry.path();
}

// A script steers a later run: it is kept only in a folder of this user that
// nobody else may enter, and never written through a link.
TEST_F(CrossCheckScriptTest, TheScriptFolderIsThisUsersAlone)
{
    auto context = Context(C::eJmCrossCheck);
    Script first;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(first, context), 0);
    const std::string before = Read(ScriptPath());
    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    const std::string kept = TempDir() + "/kept";
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a folder others may enter", [&] { ASSERT_EQ(::chmod(ScriptDir().c_str(), 0755), 0); }},
        {"a folder of another user",
         [&] { ASSERT_EQ(::chown(ScriptDir().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0); }},
        {"a link to a folder",
         [&] {
             std::filesystem::rename(ScriptDir(), kept);
             // The folder is moved to kept and a link to an empty folder takes its name.
             ASSERT_EQ(::symlink(elsewhere.c_str(), ScriptDir().c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        context->SetJobMode(C::eJmCrossCheck | C::eJmListing);
        Script refused;
        EXPECT_EQ(OraAgentBase20::StoreCrossCheckScript(refused, context), -1);
        Script read;
        EXPECT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(ScriptPath(), read), -1);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
        // Back to a private folder holding the first script.
        if (std::filesystem::is_symlink(ScriptDir())) {
            std::filesystem::remove(ScriptDir());
            std::filesystem::rename(kept, ScriptDir());
        }
        // Gives the folder back to this user with mode 0700, so the next case starts from a
        // private folder.
        ASSERT_EQ(::chown(ScriptDir().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(ScriptDir().c_str(), 0700), 0);
        EXPECT_EQ(Read(ScriptPath()), before);
    }

    // A link under the temporary file's name is replaced by nothing and written through never.
    const std::string victim = TempDir() + "/victim";
    std::ofstream(victim) << "victim";
    const std::string temp = ScriptDir() + "/TempOraCrossCheck_" + std::to_string(c_jobId);
    // A link at the temporary file's name, which the store must not write through.
    ASSERT_EQ(::symlink(victim.c_str(), temp.c_str()), 0);
    Script second;
    EXPECT_EQ(OraAgentBase20::StoreCrossCheckScript(second, context), 0);
    // The victim keeps its text, yet the store succeeds and writes the new job mode.
    EXPECT_EQ(Read(victim), "victim");
    Script read;
    ASSERT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(ScriptPath(), read), 0);
    EXPECT_EQ(read.Field(Script::eJobMode, Script::eJobModeTag),
              static_cast<int64_t>(C::eJmCrossCheck | C::eJmListing));

    // A script another user owns is not read.
    ASSERT_EQ(::chown(ScriptPath().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
    Script foreign;
    EXPECT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(ScriptPath(), foreign), -1);
    // A refused read leaves the job id at 0.
    EXPECT_EQ(foreign.Field(Script::eJobId, Script::eJobIdTag), 0);
}

TEST_F(CrossCheckScriptTest, ReadRefusesWhatIsNoScriptOfTheCrossCheckFolder)
{
    auto context = Context(C::eJmCrossCheck);
    Script stored;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(stored, context), 0);
    const std::string outside = TempDir() + "/elsewhere";
    std::filesystem::copy_file(ScriptPath(), outside);
    // A link inside the folder that points at a copy of the script outside it.
    const std::string link = ScriptDir() + "/OraCrossCheck_link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    const std::string empty = ScriptDir() + "/OraCrossCheck_empty";
    std::ofstream(empty).close();
    const std::string garbage = ScriptDir() + "/OraCrossCheck_garbage";
    std::ofstream(garbage) << "not a message";

    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a file outside the folder", outside},
        {"a climb out of the folder", ScriptDir() + "/../../../../elsewhere"},
        {"a link inside to a file outside", link},
        {"a missing file", ScriptDir() + "/OraCrossCheck_none"},
        {"an empty file", empty},
        {"text that is no message", garbage},
    };
    for (const auto& c : cases) {
        Script read;
        EXPECT_EQ(OraAgentBase20::ReadCrossCheckScriptFile(c.path, read), -1) << c.what;
        EXPECT_EQ(read.Field(Script::eJobId, Script::eJobIdTag), 0) << c.what;
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    // The outside copy survives, while the empty file inside the folder is deleted by the read.
    EXPECT_FALSE(std::filesystem::exists(empty)) << "an empty script inside the folder is removed";
}

// A cross-check run from a stored script is the job the script names: the
// factory takes its subclient, instance, client, Fendral id, streams, job id,
// type and job mode in place of the words' values, and the context is made
// from the instance the script names.
TEST_F(CrossCheckScriptTest, FactoryMakesTheJobTheScriptNames)
{
    auto context = Context(C::eJmCrossCheck);
    // Fendral id 1 differs from the 3 that Context sets, so the value read back must come from the
    // script.
    context->SetFendralId(1);
    Script stored;
    ASSERT_EQ(OraAgentBase20::StoreCrossCheckScript(stored, context), 0);
    // A fresh simulation, so the logs and call counts below come from CreateContext alone.
    Sim().Reset();
    SeedBase();

    EvEvent event;
    // The words give job 999, client 77 and instance 88; each of these must lose to the script.
    Words words{"agent", "-runcrosscheck", "-script", ScriptPath().c_str(), "-j", "999", "-cl", "77", "-ins", "88"};
    const boost::shared_ptr<OraBaseContext> made =
        OraAgentBase20::CreateContext(words.argc(), words.argv(), 0, "oraagent", &event, eContextInitFull);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetJobId(), c_jobId);
    EXPECT_EQ(made->GetInstanceId(), c_instanceId);
    EXPECT_EQ(made->GetClientId(), c_clientId);
    EXPECT_EQ(made->GetSubclientId(), c_subclientId);
    EXPECT_EQ(made->GetFendralId(), 1);
    EXPECT_EQ(made->GetAppType(), KY_APPTYPE_ORACLE);
    // The context built from the script carries eJmScriptCrossCheck besides the stored mode.
    EXPECT_EQ(made->GetJobMode(), C::eJmCrossCheck | C::eJmScriptCrossCheck);
    EXPECT_EQ(made->GetStreams(), 1);
    EXPECT_NE(made->GetOracleInstance(), nullptr);
    EXPECT_TRUE(Sim().HasLog("clientId = [2]"));
    EXPECT_TRUE(Sim().HasLog("CrossCheck Got instance Id = [7]"));
    // The script names the instance: its subclient is not looked up.
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 0u);
}

}  // namespace
