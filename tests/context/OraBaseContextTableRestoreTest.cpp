/*
 * Tests how the Oracle context fills its table-restore record: the generated or named auxiliary
 * instance, the copy of the user's parameter file into the staging folder as the Oracle OS user,
 * the source's target details (including the RAC node taken), the import target, and the export
 * choices. TableRestoreTest seeds a source instance record, a staging folder owned by the test
 * Oracle user and the staging option. Each test then sets task options, builds a context from
 * job-mode bits, initialises it and calls LoadAuxiliaryInstance or LoadTableRestoreProperties,
 * judging the record, the error text and the simulated logs and calls. A loop that changes the
 * seed calls Reseed first so each case starts from the same state. TableLoadingTest adds a fuller
 * seed and makes each simulated read fail or answer "not set" in turn, comparing what the loading
 * chose against a clean run.
 */
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "context/RacNodeStatus.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreLoadTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ReadAnswers.h"
#include "tests/support/TestOracleUser.h"
#include "util/CXqFile.h"

namespace orabasecontexttablerestoretest {

using namespace taskopt::tablerestore;

namespace {

// Local typed copies of the flag bits and RAC node states, so the option setters and node records
// take them without casts.
const int64_t c_flagAuxNamed = c_bitAuxiliaryNamed;
const int64_t c_flagDropTable = c_bitDropTable;
const uint32_t c_statusShutdown = eRacInstShutdown;
const uint32_t c_statusReadWrite = eRacInstReadWrite;
// The copy of the user's parameter file: its Oracle user's, readable by its group.
const mode_t c_copyMode = 0640;
// All permission bits, including setuid, setgid and sticky, so a mode compared under this mask
// must match in every bit and not just in the read and write bits.
const mode_t c_modeBits = 07777;
// Upper bound on the child process that runs the copy with /proc hidden; the child is stopped when
// it is exceeded.
const std::chrono::milliseconds c_childLimit(20000);
// The owner of a file that is neither root's nor the Oracle user's; no user
// of the host needs this id.
const uid_t c_anotherUid = 65533;

// Short name for the record type, used mostly for its enumerated option bits.
typedef TableRestoreOptions T;

// Fixture for the loading of a table restore: every test starts from SeedTable's source record,
// staging folder and staging option on top of the base fixture's simulation.
class TableRestoreTest : public RestoreLoadFixture {
protected:
    // The base setup runs first because SeedTable writes into the base fixture's temp folder,
    // instance record and task.
    void SetUp() override
    {
        RestoreLoadFixture::SetUp();
        SeedTable();
    }
    // Resets the simulated state and seeds it again; each loop case that changes options or the
    // record calls it first, so no earlier case's options leak into the next.
    void Reseed()
    {
        RestoreLoadFixture::Reseed();
        SeedTable();
    }
    // The source instance's connection and a staging folder of the Oracle
    // user's that exists.
    void SeedTable()
    {
        // Every file and folder the tests hand the copy lies under the temp folder, so setup stops
        // unless the test Oracle user is let through it.
        ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
        m_staging = TempDir() + "/staging";
        // The error is ignored because the folder may already exist after a Reseed; the Give below
        // is asserted, so a folder that could not be made still fails the setup.
        std::error_code ignored;
        std::filesystem::create_directories(m_staging, ignored);
        // The staging folder is the Oracle user's with no group or other write bit; the copy
        // refuses folders that others or the group may write, so this mode is what lets the seeded
        // copy succeed.
        ASSERT_TRUE(TestOracleUser::Give(m_staging, 0750));
        InstanceRecord()
            .Set("connectUser", "sys")
            .Set("connectPassword", "KYENC1:stored")
            .Set("connectService", "orcl_svc")
            .Set("oracleSid", "ORCL")
            .Set("databaseName", "ORCLDB")
            .Set("oracleHome", "/u01/src")
            .Set("oracleUser", "oracle")
            .Set("oracleVersion", "19.3.0.0")
            .Set("rollbackSegments", "RBS1");
        // The staging folder reaches the context only as this restore-task option of the seeded
        // job.
        Task().SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, m_staging);
    }
    // A loaded table-level restore of the given job id, with its Oracle properties.
    void Loaded(unsigned long long extra = 0, long long jobId = c_jobId)
    {
        // Restore, data phase and table phase are the job-mode bits of a table-level restore;
        // extra adds bits such as the snapshot mode.
        MakeContext(c_restore | c_dataPhase | c_tablePhase | extra);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ctx->SetJobId(jobId);  // the restore task stays the seeded job's
        // Set after Initialize so they overwrite what loading put there; they differ from the
        // instance record's "/u01/src" and "oracle", so a check can tell which record a field was
        // taken from (a generated auxiliary takes "/u01/prop" and "oraprop").
        ctx->GetOracleProp()->m_oracleHome = "/u01/prop";
        ctx->GetOracleProp()->m_oraOSUser = "oraprop";
    }
    // The same, the Oracle property record naming the user who copies the
    // parameter file.
    void LoadedToCopy(const std::string& osUser = TestOracleUser::Name())
    {
        // Job id 7 makes the generated SID "tsrst7", so every copy lands at staging +
        // "/tsrst7init.ora".
        Loaded(0, 7);
        // Passing an empty name leaves the property record without an Oracle user, so the copy
        // must find one from the instance's own record or home.
        ctx->GetOracleProp()->m_oraOSUser = osUser;
    }
    // Dereferences the context's record directly; tests where loading may leave none assert
    // GetTableRestoreOptions is not null before calling it.
    T& Options() { return *ctx->GetTableRestoreOptions(); }

    // A failed copy names the file that was not copied and leaves nothing in the staging folder.
    void ExpectNoCopy(const TAVError& err, const std::string& pfile, const std::string& staging)
    {
        ASSERT_TRUE(err.IsError());
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the expected text.
        EXPECT_EQ(
            err.GetErrorStr().rfind("Failed to copy PFILE [" + pfile + "] specified in restore to aux pfile [", 0), 0u)
            << err.GetErrorStr();
        std::error_code ignored;
        // The non-throwing is_empty returns false when the folder cannot be read, so a staging
        // folder that does not exist also fails this check.
        EXPECT_TRUE(std::filesystem::is_empty(staging, ignored)) << staging;
    }

    // Copies `pfile` into `staging` as the record's Oracle user `osUser`:
    // when `copied`, as that user's file with exactly the copy's mode and the
    // file's content, else a failure that names the file.
    struct CopyCase {
        // The label shown in the failure trace of the case.
        const char* what;
        std::string pfile, staging, osUser;
        // Whether the copy must succeed; false expects ExpectNoCopy's failure.
        bool copied;
        mode_t mask;  // the process's umask during the copy
    };
    // Runs one copy case from a fresh seed: sets the parameter file and staging options, loads as
    // LoadedToCopy with the case's OS user, and judges either the refusal or the copied file's
    // kind, owner, mode and content.
    void RunCopyCase(const CopyCase& c)
    {
        SCOPED_TRACE(c.what);
        // Reseed before the options so the previous case's parameter file and staging path are
        // gone.
        Reseed();
        Task()
            .SetOption(c_jobId, c_optAuxPfile, c.pfile)
            .SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, c.staging);
        LoadedToCopy(c.osUser);
        // umask returns the previous mask, which is put back right after the call so only the copy
        // runs under the case's mask and later file creation in the test is unaffected.
        const mode_t before = ::umask(c.mask);
        const TAVError err = ctx->LoadAuxiliaryInstance();
        ::umask(before);
        // Job 7's generated parameter file name, as LoadedToCopy gives job 7.
        const std::string generated = c.staging + "/tsrst7init.ora";
        if (!c.copied) {
            ExpectNoCopy(err, c.pfile, c.staging);
            return;
        }
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        struct stat info {};
        // lstat does not follow a link, so a link left at the generated name is seen as a link and
        // fails the regular-file check below instead of passing through its target.
        ASSERT_EQ(::lstat(generated.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, TestOracleUser::Uid());
        // Exactly 0640 under umask 022, 077 and 0 alike: the copy's mode may be neither narrowed
        // nor widened by the process's umask.
        EXPECT_EQ(info.st_mode & c_modeBits, c_copyMode);
        std::string copied;
        ASSERT_FALSE(CXqFile::ReadAll(generated, copied).IsError());
        std::string original;
        ASSERT_FALSE(CXqFile::ReadAll(c.pfile, original).IsError());
        EXPECT_EQ(copied, original);
        // Removed so the next case starts with an empty staging folder for its own checks.
        std::filesystem::remove(generated);
    }

    std::string m_staging;
};

// The generated auxiliary takes its SID from the job id's last three digits as a number: 7 gives
// "tsrst7", 1000 gives "tsrst0" (1000 mod 1000 is 0) and 123456 gives "tsrst456"; the database
// name and the parameter file name follow the SID.
TEST_F(TableRestoreTest, GeneratedAuxiliaryInstance)
{
    const struct {
        long long jobId;
        const char* sid;
    } cases[] = {{7, "tsrst7"}, {1000, "tsrst0"}, {123456, "tsrst456"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sid);
        // No Reseed is needed between these cases because only the job id given to the context
        // changes.
        Loaded(0, c.jobId);
        TAVError err = ctx->LoadAuxiliaryInstance();
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(Options().m_auxSid, c.sid);
        EXPECT_EQ(Options().m_auxDbName, c.sid);
        EXPECT_EQ(Options().m_auxPfile, m_staging + "/" + c.sid + "init.ora");
        EXPECT_STREQ(Options().m_stagingPath, m_staging.c_str());
        // A generated auxiliary is reached by operating-system authentication, not by a named
        // connect user.
        EXPECT_EQ(Options().m_auxConnectUser, "/");
        // Home and OS user come from the Oracle property record set in Loaded, not from the
        // instance record's "/u01/src" and "oracle".
        EXPECT_EQ(Options().m_auxOracleHome, "/u01/prop");
        EXPECT_EQ(Options().m_auxOsUser, "oraprop");
        EXPECT_EQ(Options().m_auxClientId, c_clientId);
        // Generated, not named, and on the source's client, so neither flag is set.
        EXPECT_EQ(Options().m_auxSpecified, 0);
        EXPECT_EQ(Options().m_remoteTarget, 0);
        EXPECT_EQ(Options().m_oraVersion, 19);
        EXPECT_EQ(Options().m_tgtConnectUser, "");  // read only for the checks
        EXPECT_EQ(ctx->RollbackSegments(), "RBS1");
        EXPECT_TRUE(Sim().HasLog("Auxiliary instance not selected."));
        // The generated auxiliary is cleaned up only when the task asks for it, and the seed does
        // not ask.
        EXPECT_TRUE(Sim().HasLog("NO CLEANUP AUXILIARY"));
    }
}

// The version's leading number is the major release; a number no int holds
// is none rather than one cut to 32 bits.
TEST_F(TableRestoreTest, OracleVersionIsItsLeadingNumber)
{
    // Leading whitespace is skipped (" 12.2" gives 12), a leading non-digit gives 0, a sign is
    // kept (-1), INT_MAX is still held, and anything beyond int's range gives 0.
    const struct {
        const char* version;
        int major;
    } cases[] = {
        {"19.3.0.0", 19},
        {" 12.2", 12},
        {"", 0},
        {"x19", 0},
        {"-1", -1},
        {"2147483647", INT_MAX},
        // strtol then a cast to int gave 1 for 2^32 + 1.
        {"4294967297.1", 0},
        {"99999999999999999999", 0},
    };
    // The version is the only input that changes between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Reseed();
        // Set after Reseed and before the context is built, so the loading reads this version
        // rather than the seeded one.
        InstanceRecord().Set("oracleVersion", c.version);
        Loaded();
        const TAVError err = ctx->LoadAuxiliaryInstance();
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_EQ(Options().m_oraVersion, c.major);
    }
}

// A parameter file named in the task is copied to the generated name in the staging folder and the
// auxiliary then uses the copy; a failing copy is an error and an event.
TEST_F(TableRestoreTest, UsersParameterFileIsCopied)
{
    const std::string userPfile = TempDir() + "/user_init.ora";
    // The temporary stream is closed at the end of the statement, so the file's content is
    // complete before the loading reads it.
    std::ofstream(userPfile) << "db_name=AUX\n";
    Task()
        .SetOption(c_jobId, c_optAuxPfile, userPfile)
        .SetOption(c_jobId, c_optTableRestoreFlags, c_flagDropTable)
        .SetBoolOption(c_jobId, c_optCleanupAux, true);
    LoadedToCopy();
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    const std::string generated = m_staging + "/tsrst7init.ora";
    EXPECT_EQ(Options().m_auxPfile, generated);
    std::string copied;
    ASSERT_FALSE(CXqFile::ReadAll(generated, copied).IsError());
    EXPECT_EQ(copied, "db_name=AUX\n");
    EXPECT_TRUE(Options().m_dropTable);
    // Exactly the clean-up bit: no export option is set, so no other bit may appear.
    EXPECT_EQ(Options().m_AdvImportOptions, static_cast<unsigned long long>(T::eCleanupAuxiliary));

    // A copy that fails is reported, not skipped.
    Reseed();
    Task()
        .SetOption(c_jobId, c_optAuxPfile, userPfile)
        .SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, TempDir() + "/missing");
    LoadedToCopy();
    TAVError err = ctx->LoadAuxiliaryInstance();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(
        err.GetErrorStr().rfind("Failed to copy PFILE [" + userPfile + "] specified in restore to aux pfile [", 0), 0u)
        << err.GetErrorStr();
    // The failed copy is sent as exactly one major event.
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
}

// Both paths come from the restore task: the parameter file is read only as a
// regular file its path plainly names, and the copy goes into the staging
// folder through no link, under a temporary name nobody knows beforehand.
TEST_F(TableRestoreTest, ParameterFileCopyReachesOnlyWhatThePathsPlainlyName)
{
    // The copy must neither write through a link planted in the staging folder nor read a
    // parameter file or write a folder reached through a link, a relative path, a folder or an
    // agent-only /proc file.
    const std::string userPfile = TempDir() + "/user_init.ora";
    std::ofstream(userPfile) << "db_name=AUX\n";
    const std::string victim = TempDir() + "/victim";
    std::ofstream(victim) << "victim";
    const std::string generated = m_staging + "/tsrst7init.ora";
    // A name derived from the generated file and the process id; a link planted there to the
    // victim checks that the copy does not write to a temporary name that can be foreseen.
    const std::string predictable = generated + ".copy." + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), predictable.c_str()), 0);
    // A link at the final name too: the copy must replace it with a regular file rather than write
    // into the victim.
    ASSERT_EQ(::symlink(victim.c_str(), generated.c_str()), 0);
    Task().SetOption(c_jobId, c_optAuxPfile, userPfile);
    LoadedToCopy();
    TAVError err = ctx->LoadAuxiliaryInstance();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    std::string text;
    ASSERT_FALSE(CXqFile::ReadAll(victim, text).IsError());
    // The victim keeps its text, so neither link was written through.
    EXPECT_EQ(text, "victim");
    EXPECT_FALSE(std::filesystem::is_symlink(generated));
    ASSERT_FALSE(CXqFile::ReadAll(generated, text).IsError());
    EXPECT_EQ(text, "db_name=AUX\n");

    // A link to a readable parameter file and a link to the staging folder: both are refused even
    // though their targets would be accepted.
    const std::string linkedPfile = TempDir() + "/linked_init.ora";
    ASSERT_EQ(::symlink(userPfile.c_str(), linkedPfile.c_str()), 0);
    const std::string linkedStaging = TempDir() + "/linked_staging";
    ASSERT_EQ(::symlink(m_staging.c_str(), linkedStaging.c_str()), 0);
    const struct {
        const char* what;
        std::string pfile, staging;
    } refused[] = {
        {"a parameter file through a link", linkedPfile, m_staging},
        {"a relative parameter file", "user_init.ora", m_staging},
        {"a parameter file that is a folder", m_staging, m_staging},
        {"a staging folder through a link", userPfile, linkedStaging},
        // The agent's own memory layout and descriptor positions, which the
        // Oracle user could not read.
        {"the agent's memory layout", "/proc/" + std::to_string(::getpid()) + "/maps", m_staging},
        {"the agent's descriptor positions", "/proc/" + std::to_string(::getpid()) + "/fdinfo/0", m_staging},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Cleared before each case so the existence check at the end judges only that case.
        std::filesystem::remove(generated);
        Reseed();
        Task()
            .SetOption(c_jobId, c_optAuxPfile, c.pfile)
            .SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, c.staging);
        LoadedToCopy();
        err = ctx->LoadAuxiliaryInstance();
        ASSERT_TRUE(err.IsError());
        // Only the start of the message naming the file is checked, so it holds for whichever of
        // the refusals produced it.
        EXPECT_EQ(err.GetErrorStr().rfind("Failed to copy PFILE [" + c.pfile + "] specified in restore", 0), 0u)
            << err.GetErrorStr();
        // A refused copy leaves no file at the generated name.
        EXPECT_FALSE(std::filesystem::exists(generated));
    }
}

// The restore task names the parameter file and the staging folder: the copy
// reads and writes with the Oracle OS user's rights only, never root's. The
// copy is that user's with exactly its mode whatever the umask; a file that
// user may not read, a staging folder others could change, or no Oracle user
// but root gives no copy.
TEST_F(TableRestoreTest, ParameterFileIsCopiedWithTheOracleUsersRightsOnly)
{
    const std::string own = TempDir() + "/own_init.ora";
    std::ofstream(own) << "db_name=AUX\n";
    // The Oracle user's own file that only it may read, copied in the first and the two umask
    // cases.
    ASSERT_TRUE(TestOracleUser::Give(own, 0600));
    // The test's own file that everybody may read: root's when the test runs as root.
    const std::string readable = TempDir() + "/readable_init.ora";
    std::ofstream(readable) << "db_name=READABLE\n";
    // World-readable so the Oracle user may read it whoever owns it, which keeps the
    // staging-folder cases about the folder alone.
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    const std::string openStaging = TempDir() + "/open_staging";
    // Three staging folders the copy must refuse: one anyone may write, one its group may write,
    // and one whose own mode is 0750 but whose parent anyone may change.
    ASSERT_TRUE(TestOracleUser::MakeFolder(openStaging, 0777));
    const std::string groupStaging = TempDir() + "/group_staging";
    ASSERT_TRUE(TestOracleUser::MakeFolder(groupStaging, 0770));
    const std::string openParent = TempDir() + "/open_parent";
    ASSERT_TRUE(TestOracleUser::MakeFolder(openParent, 0777));
    ASSERT_TRUE(TestOracleUser::MakeFolder(openParent + "/staging", 0750));
    const std::string name = TestOracleUser::Name();
    // Every case runs as the test Oracle user except the last two, which name root and a user the
    // host does not have; the masks 077 and 0 check the copy's mode against the umask.
    const CopyCase cases[] = {
        {"the Oracle user's own file", own, m_staging, name, true, 022},
        {"a file the Oracle user may read", readable, m_staging, name, true, 022},
        {"under a umask that would narrow the copy's mode", own, m_staging, name, true, 077},
        {"under a umask that would widen it", own, m_staging, name, true, 0},
        {"the agent's environment through a link", "/proc/self/environ", m_staging, name, false, 022},
        {"a staging folder others may write", readable, openStaging, name, false, 022},
        {"a staging folder its group may write", readable, groupStaging, name, false, 022},
        {"a staging folder in a folder others may change", readable, openParent + "/staging", name, false, 022},
        {"root as the Oracle user", readable, m_staging, "root", false, 022},
        {"an Oracle user the host does not know", readable, m_staging, "no-such-user-x", false, 022},
    };
    // Each case reseeds itself, so the cases share nothing but the files made above.
    for (const CopyCase& c : cases)
        RunCopyCase(c);
}

// What only root may read or write, or another user's file, is never copied:
// needs root to set up files and folders of root's and another user's.
TEST_F(TableRestoreTest, ParameterFileCopyReachesNothingOnlyRootMayReach)
{
    // Making root-only files and a file of another uid needs root, so without it the test is
    // skipped.
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: files of root's and of another user's";
    const std::string rootOnly = TempDir() + "/root_init.ora";
    std::ofstream(rootOnly) << "db_name=ROOT\n";
    // Created by this process, which runs as root here, and readable by its owner only.
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    const std::string others = TempDir() + "/others_init.ora";
    std::ofstream(others) << "db_name=OTHER\n";
    ASSERT_EQ(::chmod(others.c_str(), 0600), 0);
    // Given to a uid that is neither root nor the Oracle user, and readable only by that uid.
    ASSERT_EQ(::chown(others.c_str(), c_anotherUid, c_anotherUid), 0);
    const std::string readable = TempDir() + "/readable_init.ora";
    std::ofstream(readable) << "db_name=READABLE\n";
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    const std::string rootStaging = TempDir() + "/root_staging";
    // Made by root with 0700, so only root may write into it.
    ASSERT_EQ(::mkdir(rootStaging.c_str(), 0700), 0);
    const std::string name = TestOracleUser::Name();
    const CopyCase cases[] = {
        {"a file only root may read", rootOnly, m_staging, name, false, 022},
        {"the agent's own environment", "/proc/" + std::to_string(::getpid()) + "/environ", m_staging, name, false,
         022},
        {"another user's file", others, m_staging, name, false, 022},
        {"a staging folder only root may write", readable, rootStaging, name, false, 022},
    };
    for (const CopyCase& c : cases)
        RunCopyCase(c);
}

// A table restore picks its auxiliary instance before the Oracle property
// record is loaded: the copy then takes the Oracle user the job's instance
// names, else the owner of its home's server executable, and without either
// makes none.
TEST_F(TableRestoreTest, ParameterFileCopyTakesTheInstancesOracleUserBeforeTheRecordIsLoaded)
{
    // The parameter file is world-readable so only the choice of OS user decides whether the copy
    // is made.
    const std::string readable = TempDir() + "/readable_init.ora";
    std::ofstream(readable) << "db_name=READABLE\n";
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    const std::string home = TempDir() + "/home";
    // A home whose bin/oracle is owned by the test Oracle user; with no user named anywhere the
    // copy takes that file's owner.
    ASSERT_TRUE(TestOracleUser::MakeFolder(home, 0755));
    ASSERT_TRUE(TestOracleUser::MakeFolder(home + "/bin", 0755));
    std::ofstream(home + "/bin/oracle") << "";
    ASSERT_TRUE(TestOracleUser::Give(home + "/bin/oracle", 0755));
    // The instance's user wins when set, even though its home "/u01/src" is not this one; with no
    // user the home's executable owner is taken; with a home that does not exist there is none and
    // no copy.
    const struct {
        const char* what;
        std::string instanceUser, instanceHome;
        bool copied;
    } cases[] = {
        {"the instance's Oracle user", TestOracleUser::Name(), "/u01/src", true},
        {"the owner of the home's server executable", "", home, true},
        {"no Oracle user anywhere", "", TempDir() + "/no-home", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reseed();
        InstanceRecord().Set("oracleUser", c.instanceUser).Set("oracleHome", c.instanceHome);
        Task().SetOption(c_jobId, c_optAuxPfile, readable);
        // An empty OS user in the property record, so the Oracle user must come from the
        // instance's record or home.
        LoadedToCopy("");
        const TAVError err = ctx->LoadAuxiliaryInstance();
        const std::string generated = m_staging + "/tsrst7init.ora";
        if (!c.copied) {
            ExpectNoCopy(err, readable, m_staging);
            continue;
        }
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        struct stat info {};
        EXPECT_EQ(::lstat(generated.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, TestOracleUser::Uid());
        std::filesystem::remove(generated);
    }

    // The instance's Oracle user and home, failed and not set: a user not set
    // goes on to the home's owner, a failed read makes no copy and says so.
    const struct {
        const char* what;
        const sim::CallName& read;
        long long answer;
        const char* refusal;  // null: copied as the home's owner
    } reads[] = {
        {"user failed", call::OracleInstance::getOracleUser, readanswer::c_failed,
         "the instance's Oracle OS user could not be read"},
        {"user not set", call::OracleInstance::getOracleUser, readanswer::c_notSet, nullptr},
        {"home failed", call::OracleInstance::getOracleHome, readanswer::c_failed,
         "the instance's Oracle home could not be read"},
        {"home not set", call::OracleInstance::getOracleHome, readanswer::c_notSet,
         "no Oracle OS user is known for the instance"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.what);
        Reseed();
        // No user and an existing home, so the unfaulted path copies as the home's owner.
        InstanceRecord().Set("oracleUser", "").Set("oracleHome", home);
        Task().SetOption(c_jobId, c_optAuxPfile, readable);
        LoadedToCopy("");
        // Arms the next call of this read, one past the calls already made, to give the case's
        // answer.
        Sim().Fail(r.read, static_cast<int>(Sim().Count(r.read) + 1), r.answer);
        const TAVError err = ctx->LoadAuxiliaryInstance();
        // Checks the armed answer was really used, so the outcome below comes from that read.
        SimFixture::ExpectArmedFaultsFired();
        const std::string generated = m_staging + "/tsrst7init.ora";
        if (r.refusal) {
            ExpectNoCopy(err, readable, m_staging);
            // The refusal must also say which read left no Oracle user.
            EXPECT_NE(err.GetErrorStr().find(r.refusal), std::string::npos) << err.GetErrorStr();
            continue;
        }
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        struct stat info {};
        EXPECT_EQ(::lstat(generated.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, TestOracleUser::Uid());
        std::filesystem::remove(generated);
    }
}

// A named parameter file that is not there, as the Oracle user sees it, is
// no failure: the auxiliary instance starts with the generated parameters,
// as without one.
TEST_F(TableRestoreTest, MissingParameterFileFallsBackToTheGeneratedOne)
{
    // A name with no file, and a name whose folder does not exist: both are missing as the Oracle
    // user sees them.
    const struct {
        const char* what;
        std::string pfile;
    } cases[] = {
        {"nothing under the name", TempDir() + "/none_init.ora"},
        {"nothing on the way", TempDir() + "/none/init.ora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reseed();
        Task().SetOption(c_jobId, c_optAuxPfile, c.pfile);
        LoadedToCopy();
        const TAVError err = ctx->LoadAuxiliaryInstance();
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        // The generated parameter file is still the one the auxiliary uses.
        EXPECT_EQ(Options().m_auxPfile, m_staging + "/tsrst7init.ora");
        EXPECT_TRUE(Sim().HasLog("Auxiliary instance not selected."));
        // No event is sent, so the fallback is not reported as a failure.
        EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 0u);
        std::error_code ignored;
        // Nothing was copied, so the staging folder stays empty.
        EXPECT_TRUE(std::filesystem::is_empty(m_staging, ignored));
    }
}

// A parameter file that is there but cannot be opened anew through /proc
// (none is mounted) is no file that was not named: the copy fails rather
// than start the auxiliary instance on parameters the user did not choose.
TEST_F(TableRestoreTest, ParameterFileThatCannotBeOpenedFailsTheCopy)
{
    const std::string userPfile = TempDir() + "/user_init.ora";
    std::ofstream(userPfile) << "db_name=AUX\n";
    // Only the Oracle user may read the file, so the copy cannot reach it except by opening it as
    // that user.
    ASSERT_TRUE(TestOracleUser::Give(userPfile, 0600));
    // The load runs in a child process so /proc is hidden only there; the child's messages come
    // back as the result's output.
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            Task().SetOption(c_jobId, c_optAuxPfile, userPfile);
            LoadedToCopy();
            std::string why;
            // Exit code 1 means /proc could not be hidden, which the parent takes as a skip rather
            // than a failure.
            if (!PrivateMounts::HideProc(why)) {
                say.Say(why);
                return 1;
            }
            const TAVError err = ctx->LoadAuxiliaryInstance();
            // The child reports the error text, or a marker that does not start with the expected
            // text, so the parent's prefix check fails for a copy that succeeded.
            say.Say(err.IsError() ? err.GetErrorStr() : "copied or not named");
            return 0;
        },
        c_childLimit);
    if (result.exited && result.exitCode == 1)
        GTEST_SKIP() << result.output;
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output.rfind("Failed to copy PFILE [" + userPfile + "] specified in restore to aux pfile [", 0),
              0u)
        << result.output;
    std::error_code ignored;
    // The child works on the same staging folder, so the parent can check that nothing was left in
    // it.
    EXPECT_TRUE(std::filesystem::is_empty(m_staging, ignored));
}

// The executables are handed the staging path inside the auxiliary parameter
// file's path, and a named auxiliary instance's parameter file as it is: a
// control character would break the lines they are handed on in, a relative
// or climbing path would name another folder than it plainly says.
TEST_F(TableRestoreTest, NamedPathsThatAreNotPlainAreRefused)
{
    const std::string userPfile = TempDir() + "/user_init.ora";
    std::ofstream(userPfile) << "db_name=AUX\n";
    const struct {
        const char* what;
        std::string staging;
        std::string pfile;
        int64_t flags;
        bool pdbClone;
        std::string failure;
    } cases[] = {
        {"a line break in the staging path", m_staging + "\n-forged", "", 0, false,
         "Staging path received for Table Restore is not a plain path: [" + m_staging +
             "\\x0A-forged] holds a control character"},
        {"a line break in the staging path of a PDB clone", m_staging + "\n", "", 0, true,
         "Staging path received for PDB Clone is not a plain path: [" + m_staging + "\\x0A] holds a control character"},
        {"a line break with a parameter file to copy", m_staging + "\n", userPfile, 0, false,
         "Staging path received for Table Restore is not a plain path: [" + m_staging +
             "\\x0A] holds a control character"},
        {"a terminal escape in the staging path", m_staging + "\x1b[2J", "", 0, false,
         "Staging path received for Table Restore is not a plain path: [" + m_staging +
             "\\x1B[2J] holds a control character"},
        {"a relative staging path", "staging", "", 0, false,
         "Staging path received for Table Restore is not a plain path: [staging] is not an absolute path"},
        {"a staging folder that climbs", m_staging + "/../staging", userPfile, 0, false,
         "Staging path received for Table Restore is not a plain path: [" + m_staging +
             "/../staging] climbs out of a folder"},
        {"a line break in a named auxiliary's parameter file", m_staging, "/u01/init\naux.ora", c_flagAuxNamed, false,
         "Auxiliary parameter file received for Table Restore is not a plain path: [/u01/init\\x0Aaux.ora] holds a "
         "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reseed();
        // The auxiliary SID is set in every case; the named-auxiliary flag is set only in the last
        // case, where the named instance's parameter file is judged as given.
        Task()
            .SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, c.staging)
            .SetOption(c_jobId, c_optAuxPfile, c.pfile)
            .SetOption(c_jobId, c_optTableRestoreFlags, c.flags)
            .SetOption(c_jobId, c_optAuxSid, "AUX1");
        if (c.pdbClone)
            Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
        // A PDB clone is a restore in the data phase without the table-phase bit, marked by the
        // extended option.
        MakeContext(c_restore | c_dataPhase | (c.pdbClone ? 0 : c_tablePhase));
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // The copy needs an Oracle user that is not root, so the refusal can come only from the
        // path checks.
        ctx->GetOracleProp()->m_oraOSUser = TestOracleUser::Name();
        const TAVError err = ctx->LoadAuxiliaryInstance();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr().rfind(c.failure, 0), 0u) << err.GetErrorStr();
        // No raw line break may reach the message, whichever path held it.
        EXPECT_EQ(err.GetErrorStr().find('\n'), std::string::npos);
        // The refusal is already reported by the loading, so callers do not send it again.
        EXPECT_TRUE(err.IsAlreadySent());
        // A later step must find no refused path in the record to hand on.
        ASSERT_NE(ctx->GetTableRestoreOptions(), nullptr);
        if (c.staging != m_staging) {
            EXPECT_NE(std::string(Options().m_stagingPath), c.staging);
        }
        if (!c.pfile.empty()) {
            EXPECT_NE(Options().m_auxPfile, c.pfile);
        }
        std::error_code ignored;
        // A refused path leaves the seeded staging folder empty, even in the cases that name a
        // parameter file to copy.
        EXPECT_TRUE(std::filesystem::is_empty(m_staging, ignored));
    }
}

// The SIDs come from the restore task: in the log they are shown with their
// control characters escaped, so a line break in them starts no forged line.
TEST_F(TableRestoreTest, NamesInTheLogStartNoLineOfTheirOwn)
{
    const std::string forged = "\n2024-01-01 INFO forged";
    // A named auxiliary and an import to another instance, so both SIDs from the task are logged.
    Task()
        .SetOption(c_jobId, c_optTableRestoreFlags, c_flagAuxNamed)
        .SetOption(c_jobId, c_optAuxSid, "AUX" + forged)
        .SetOption(c_jobId, c_optImportTarget, int64_t(TableRestoreOptions::eImportToOther))
        .SetOption(c_jobId, c_optImportSid, "IMP" + forged);
    Loaded();
    // The browse of the tables that follows is another step's; its result is not judged here.
    ctx->LoadTableRestoreProperties();
    ASSERT_NE(ctx->GetTableRestoreOptions(), nullptr);
    // The SID itself is kept as the task gives it; only its logged form is escaped.
    EXPECT_EQ(Options().m_auxSid, "AUX" + forged) << "handed on as the task names it";
    // The two log lines differ in form: the auxiliary SID in brackets, the import SID after " = ".
    EXPECT_TRUE(Sim().HasLog("Auxiliary SID=[AUX\\x0A2024-01-01 INFO forged]"));
    EXPECT_TRUE(Sim().HasLog("Import DB SID = IMP\\x0A2024-01-01 INFO forged"));
    // No log line may hold the forged text with its raw line break.
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find(forged), std::string::npos) << line.text;
}

// The source's connect user must not be empty unless the wallet is used, and must not be "/"
// unless the job is a snapshot one; the staging path must be given and fit in 1023 characters.
TEST_F(TableRestoreTest, RefusedConnectionsAndStagingPaths)
{
    const struct {
        const char* name;
        const char* user;  // the source's connect user
        bool wallet;
        unsigned long long extra;  // job-mode bits
        const char* staging;       // null: the existing folder
        bool pdbClone;
        const char* error;  // null: loads
    } cases[] = {
        {"empty user", "", false, 0, nullptr, false,
         "Oracle Instance target connect string cannot be empty while performing table restore."},
        {"empty user with wallet", "", true, 0, nullptr, false, nullptr},
        {"os user without catalog", "/", false, 0, nullptr, false,
         "Oracle Instance target connect string cannot be / while performing Table Restore, when there is no RMAN "
         "catalog configured on target. ."},
        {"os user of a snapshot job", "/", false, c_snapshot, nullptr, false, nullptr},
        {"no staging path", "sys", false, 0, "", false, "Staging path received for Table Restore is empty."},
        {"no staging path for a PDB clone", "sys", false, 0, "", true, "Staging path received for PDB Clone is empty."},
        {"staging path beyond the buffer", "sys", false, 0, "long", false,
         "Staging path received for Table Restore is longer than 1023 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        // The wallet setting is read as "1" or "0" from the instance record.
        InstanceRecord().Set("connectUser", c.user).Set("walletAuthentication", c.wallet ? "1" : "0");
        // A null staging keeps the seeded folder; "long" stands for 1024 characters, one more than
        // the 1023 accepted.
        if (c.staging)
            Task().SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath,
                             std::string(c.staging) == "long" ? std::string(1024, 's') : std::string(c.staging));
        if (c.pdbClone)
            Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
        MakeContext(c_restore | c_dataPhase | (c.pdbClone ? 0 : c_tablePhase) | c.extra);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        TAVError err = ctx->LoadAuxiliaryInstance();
        // The wallet choice is read whether or not the loading then fails.
        EXPECT_EQ(ctx->GetWalletAuthentication(), c.wallet);
        if (!c.error) {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
            continue;
        }
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        // Each refusal is already reported by the loading.
        EXPECT_TRUE(err.IsAlreadySent());
    }
}

// A named auxiliary instance on another client is taken with all its connection details, moves the
// job's destination to that client, and needs the source's target details because the auxiliary is
// remote.
TEST_F(TableRestoreTest, NamedAuxiliaryInstance)
{
    sim::AppMgr()
        .AddInstance(20, c_dstClientId, KY_APPTYPE_ORACLE, "AUX1")
        .Set("connectUser", "auxuser")
        .Set("connectPassword", "KYENC1:aux")
        .Set("connectService", "aux_svc")
        .Set("databaseName", "AUXDB")
        .Set("oracleHome", "/u01/aux")
        .Set("oracleUser", "auxos");
    Task()
        .SetOption(c_jobId, c_optTableRestoreFlags, c_flagAuxNamed)
        .SetOption(c_jobId, c_optAuxSid, std::string("AUX1"))
        .SetOption(c_jobId, c_optAuxClient, int64_t(c_dstClientId))
        .SetBoolOption(c_jobId, c_optCleanupAux, true);
    Loaded();
    // A name set before the loading, which must be replaced by the destination client's name.
    ctx->SetClientName("before");
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    EXPECT_EQ(Options().m_auxSpecified, 1);
    EXPECT_EQ(Options().m_auxConnectUser, "auxuser");
    EXPECT_EQ(Options().m_auxConnectPassword, "KYENC1:aux");
    EXPECT_EQ(Options().m_auxConnectMachine, "aux_svc");
    EXPECT_EQ(Options().m_auxDbName, "AUXDB");
    EXPECT_EQ(Options().m_auxOracleHome, "/u01/aux");
    EXPECT_EQ(Options().m_auxOsUser, "auxos");
    // Its client becomes the destination.
    EXPECT_EQ(Options().m_auxInstanceId, 20u);
    EXPECT_EQ(Options().m_srcClientId, c_clientId);
    EXPECT_EQ(ctx->DstClientId(), static_cast<long>(c_dstClientId));
    EXPECT_EQ(ctx->GetClientName(), "cl2");
    EXPECT_EQ(Options().m_remoteTarget, 1);
    // The target details of the source instance.
    EXPECT_EQ(Options().m_tgtSid, "orcl");
    EXPECT_EQ(Options().m_tgtConnectUser, "sys");
    EXPECT_EQ(Options().m_tgtConnectService, "orcl_svc");
    EXPECT_EQ(Options().m_tgtDbName, "ORCLDB");
    EXPECT_EQ(Options().m_tgtOracleHome, "/u01/src");
    // A named auxiliary is the user's to clean up.
    EXPECT_EQ(Options().m_AdvImportOptions, 0u);
    // The clean-up option is never even read for a named auxiliary.
    for (const auto& read : Sim().CallsTo(call::EvRstTask::getBoolOption))
        EXPECT_NE(read.args[1], sim::Hex(c_optCleanupAux));
    // The substring also matches "NO CLEANUP AUXILIARY", so neither clean-up log line may appear.
    EXPECT_FALSE(Sim().HasLog("CLEANUP AUXILIARY"));
}

// A named SID that no instance has runs on the source by OS authentication, with the name as its
// database name and the property record's home.
TEST_F(TableRestoreTest, NamedAuxiliaryUnknownOrIgnored)
{
    Task()
        .SetOption(c_jobId, c_optTableRestoreFlags, c_flagAuxNamed)
        .SetOption(c_jobId, c_optAuxSid, std::string("NOPE"))
        .SetBoolOption(c_jobId, c_optCleanupAux, true);
    Loaded();
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    EXPECT_TRUE(Sim().HasLog("Auxiliary on source"));
    EXPECT_EQ(Options().m_auxConnectUser, "/");
    EXPECT_EQ(Options().m_auxDbName, "NOPE");
    EXPECT_EQ(Options().m_auxInstanceId, static_cast<unsigned long long>(c_instanceId));
    EXPECT_EQ(Options().m_auxClientId, c_clientId);
    EXPECT_EQ(Options().m_auxOracleHome, "/u01/prop");

    // From a block-level backup the named one is ignored and the clean-up asked.
    Loaded();
    ctx->SetBlockLevelBackup(true);
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    EXPECT_TRUE(Sim().HasLog("Ignoring user specified auxiliary instance for table restores from Block level backups"));
    EXPECT_EQ(Options().m_auxSpecified, 0);
    // The generated SID of the seeded job, as for any generated auxiliary.
    EXPECT_EQ(Options().m_auxSid, "tsrst234");
    EXPECT_EQ(Options().m_AdvImportOptions, static_cast<unsigned long long>(T::eCleanupAuxiliary));
}

TEST_F(TableRestoreTest, PdbCloneTarget)
{
    // Backup role "2" adds " as sysbackup" to the target's OS user; role "3" adds nothing.
    for (const char* role : {"2", "3"}) {
        SCOPED_TRACE(role);
        Reseed();
        InstanceRecord().Set("oracleBackupRole", role);
        Task()
            .SetOption(c_jobId, c_optExtended, c_pdbClone)
            .SetOption(c_jobId, c_optTableRestoreFlags, c_flagAuxNamed)
            .SetOption(c_jobId, c_optAuxSid, std::string("AUX1"));
        // A PDB clone's modes: restore and data phase without the table phase.
        MakeContext(c_restore | c_dataPhase);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
        EXPECT_EQ(Options().m_auxSpecified, 0);  // never a named one
        EXPECT_EQ(Options().m_auxSid, "tsrst234");
        EXPECT_EQ(Options().m_remoteTarget, 1);
        EXPECT_EQ(Options().m_tgtSid, "orcl");
        EXPECT_EQ(Options().m_tgtOsUser, role[0] == '2' ? " as sysbackup" : "");
    }
}

// A RAC source is reached through the first node in a serving state, with that node's SID,
// password and service, while database name and home still come from the instance and the property
// record.
TEST_F(TableRestoreTest, RacSourceServedByAnOpenNode)
{
    // Marks the source's client as RAC so the target details come from its node list.
    sim::AppMgr().FindClient(c_clientId)->rac = true;
    OracleRacInstanceInfo down;
    down.m_status = c_statusShutdown;
    down.m_instanceName = "orcl1";
    down.m_connectUser = "sys";
    // The open node is a copy of the shut one with its own status, name, password and service; its
    // connect user "sys" is carried over.
    OracleRacInstanceInfo up = down;
    up.m_status = c_statusReadWrite;
    up.m_instanceName = "orcl2";
    up.m_connectPassword = "KYENC1:node";
    up.m_connectService = "orcl2_svc";
    // The shut node comes first, so the open one is taken only because the shut one does not
    // serve.
    InstanceRecord().AddRacNode(down).AddRacNode(up);
    Loaded(c_snapshot);
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    EXPECT_EQ(Options().m_tgtSid, "orcl2");
    EXPECT_EQ(Options().m_tgtConnectUser, "sys");
    EXPECT_EQ(Options().m_tgtConnectPassword, "KYENC1:node");
    EXPECT_EQ(Options().m_tgtConnectService, "orcl2_svc");
    EXPECT_EQ(Options().m_tgtDbName, "ORCLDB");
    // The home comes from the property record, not from the instance record's "/u01/src".
    EXPECT_EQ(Options().m_tgtOracleHome, "/u01/prop");
    EXPECT_TRUE(Sim().HasLog("Using RAC instance orcl2 as target for table restore"));
    EXPECT_EQ(Sim().Count(call::OracleInstance::getConnectUser), 0u);  // no connection checks for a RAC source

    const struct {
        const char* name;
        bool listFails;
        const char* sid;
        const char* user;
        uint32_t status;
        const char* error;
    } cases[] = {
        {"no node list", true, "orcl2", "sys", c_statusReadWrite, "Unable to get RAC Instance list for instance 7."},
        {"no node open", false, "orcl2", "sys", c_statusShutdown,
         "Unable to determine the RAC instance to continue table restore.Please make sure at least one instance is in "
         "OPEN/MOUNTED mode and resume the job."},
        {"node without SID", false, "", "sys", c_statusReadWrite, "Table restore target SID is empty."},
        {"node without user", false, "orcl2", "", c_statusReadWrite, "Table restore target User is empty."},
    };
    // Each case rewrites all three fields of the second node, so an earlier case's values never
    // carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceRecord().racNodes[1].m_instanceName = c.sid;
        InstanceRecord().racNodes[1].m_connectUser = c.user;
        InstanceRecord().racNodes[1].m_status = c.status;
        if (c.listFails)
            Sim().Fail(call::OracleRacInstance::getRacInstanceList,
                       static_cast<int>(Sim().Count(call::OracleRacInstance::getRacInstanceList) + 1));
        TAVError err = ctx->LoadAuxiliaryInstance();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
    }

    // The source's database name, failed and not set: a name not set leaves
    // the target's empty.
    InstanceRecord().racNodes[1] = up;
    for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
        SCOPED_TRACE(answer);
        // Arms the next database-name read with the failed or not-set answer.
        Sim().Fail(call::OracleInstance::getDatabaseName,
                   static_cast<int>(Sim().Count(call::OracleInstance::getDatabaseName) + 1), answer);
        const TAVError err = ctx->LoadAuxiliaryInstance();
        SimFixture::ExpectArmedFaultsFired();
        if (answer == readanswer::c_failed) {
            ASSERT_TRUE(err.IsError());
            EXPECT_EQ(err.GetErrorStr(), "Query of instance property [getDatabaseName] failed.");
        } else {
            ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
            EXPECT_EQ(Options().m_tgtSid, "orcl2");
            EXPECT_EQ(Options().m_tgtDbName, "");
        }
    }
}

// Which states serve is RacNodeStatus's table; here only that the first
// serving node is taken, a merely mounted one before an open one after it.
TEST_F(TableRestoreTest, RacSourceTakesTheFirstServingNode)
{
    // Started does not serve, mounted does, so the mounted node is taken before the open node
    // after it.
    sim::AppMgr().FindClient(c_clientId)->rac = true;
    OracleRacInstanceInfo started;
    started.m_status = eRacInstStarted;
    started.m_instanceName = "orcl1";
    started.m_connectUser = "sys";
    OracleRacInstanceInfo mounted = started;
    mounted.m_status = eRacInstMounted;
    mounted.m_instanceName = "orcl2";
    OracleRacInstanceInfo open = started;
    open.m_status = c_statusReadWrite;
    open.m_instanceName = "orcl3";
    InstanceRecord().AddRacNode(started).AddRacNode(mounted).AddRacNode(open);
    Loaded(c_snapshot);
    ASSERT_FALSE(ctx->LoadAuxiliaryInstance().IsError());
    EXPECT_EQ(Options().m_tgtSid, "orcl2");
}

// Filling the target details without a table-restore record is an error, whether the source is RAC
// or not.
TEST_F(TableRestoreTest, TargetDetailsBeforeTheAuxiliaryInstanceFail)
{
    sim::AppMgr().FindClient(c_clientId)->rac = true;
    for (const bool rac : {false, true}) {
        SCOPED_TRACE(rac);
        // Neither initialised nor loaded: no table-restore record yet.
        MakeContext(c_restore | c_dataPhase | c_tablePhase);
        ASSERT_EQ(ctx->GetTableRestoreOptions(), nullptr);
        const TAVError err = ctx->PopulateSrcInstanceTargetDetails(rac);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), "Table restore details are missing: the auxiliary instance is not loaded.");
    }
}

// Import target 0 leaves the import empty, 1 imports into the source with its SID and connection,
// and 2 into the named instance with its connection and database name but the property record's
// home; a name no instance has is reached by "/" with the name as its SID and database name.
TEST_F(TableRestoreTest, ImportTargets)
{
    sim::AppMgr()
        .AddInstance(30, c_dstClientId, KY_APPTYPE_ORACLE, "IMP")
        .Set("connectUser", "impuser")
        .Set("connectService", "imp_svc")
        .Set("databaseName", "IMPDB")
        .Set("oracleHome", "/u01/imp")
        .Set("oracleUser", "impos");
    const struct {
        const char* name;
        int64_t target;
        const char* sid;  // import SID option
        unsigned long long client;
        const char* user;
        const char* service;
        const char* dbName;
        const char* impSid;
        const char* home;
    } cases[] = {
        {"nowhere", 0, "IMP", c_dstClientId, "", "", "", "", ""},
        {"the source", 1, "IMP", c_dstClientId, "sys", "orcl_svc", "", "ORCL", ""},
        {"another instance", 2, "IMP", c_dstClientId, "impuser", "imp_svc", "IMPDB", "IMP", "/u01/prop"},
        {"another, unknown", 2, "NONE", c_dstClientId, "/", "", "NONE", "NONE", "/u01/prop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No Reseed: each case sets all three import options, overwriting the previous case's.
        Task()
            .SetOption(c_jobId, c_optImportTarget, c.target)
            .SetOption(c_jobId, c_optImportSid, std::string(c.sid))
            .SetOption(c_jobId, c_optImportClient, int64_t(c.client));
        Loaded();
        // The browse of the tables that follows is another step's; its result is not judged here.
        ctx->LoadTableRestoreProperties();
        ASSERT_NE(ctx->GetTableRestoreOptions(), nullptr);
        EXPECT_EQ(Options().m_importTarget, c.target);
        EXPECT_EQ(Options().m_impConnectUser, c.user);
        EXPECT_EQ(Options().m_impConnectService, c.service);
        EXPECT_EQ(Options().m_impDbName, c.dbName);
        EXPECT_EQ(Options().m_impSid, c.impSid);
        // The import on another client runs with the auxiliary's home.
        EXPECT_EQ(Options().m_impOracleHome, c.home);
        // Only an import to another instance takes the option's client; every other target stays
        // on the source's client.
        EXPECT_EQ(Options().m_importClientId, c.target == 2 ? c.client : c_clientId);
    }
}

TEST_F(TableRestoreTest, ExportOptions)
{
    // Every include option left unset turns into its exclude bit; the stored-procedure exclude
    // appears only with Data Pump, where that option is read.
    const struct {
        const char* name;
        bool dataPump;
        bool includeAll;  // every include option set true; false: all unreadable
        unsigned long long bits;
    } cases[] = {
        {"nothing included", false, false,
         T::eExcludeTriggers | T::eExcludeConstraints | T::eExcludeIndexes | T::eExcludeGrants},
        {"data pump, nothing included", true, false,
         T::eUseDataPump | T::eExcludeTriggers | T::eExcludeConstraints | T::eExcludeIndexes | T::eExcludeGrants |
             T::eExcludeStoredProcedures},
        {"data pump, all included", true, true, T::eUseDataPump},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        Task().SetBoolOption(c_jobId, c_optDataPump, c.dataPump);
        // All five include options set true, so no exclude bit remains and Data Pump's bit is the
        // only one.
        if (c.includeAll)
            for (uint32_t option : {c_optIncludeTriggers, c_optIncludeConstraints, c_optIncludeIndexes,
                                    c_optIncludeGrants, c_optIncludeProcedures})
                Task().SetBoolOption(c_jobId, option, true);
        Loaded();
        ctx->LoadTableRestoreProperties();
        ASSERT_NE(ctx->GetTableRestoreOptions(), nullptr);
        EXPECT_EQ(Options().m_AdvImportOptions, c.bits);
        // Without Data Pump the stored-procedure option is not asked for.
        bool askedProcedures = false;
        // The call's second argument is the option id as hex text.
        for (const auto& read : Sim().CallsTo(call::EvRstTask::getBoolOption))
            askedProcedures |= read.args[1] == sim::Hex(c_optIncludeProcedures);
        EXPECT_EQ(askedProcedures, c.dataPump);
    }
}

TEST_F(TableRestoreTest, AdditionalExportParameters)
{
    Task().SetBoolOption(c_jobId, c_optExportParameters, true);
    // 511 characters, the longest text accepted whole.
    const std::string fits(511, 'p');
    Task().SetOption(c_jobId, c_optExportParametersText, fits);
    Loaded();
    ctx->LoadTableRestoreProperties();
    EXPECT_EQ(std::string(Options().m_AdvImportOptionsString), fits);

    // A longer text is refused rather than cut.
    Task().SetOption(c_jobId, c_optExportParametersText, std::string(600, 'p'));
    Loaded();
    TAVError err = ctx->LoadTableRestoreProperties();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Additional export parameters of 600 characters are longer than 511.");
    // The refused text leaves the record's string empty rather than holding part of it.
    EXPECT_STREQ(Options().m_AdvImportOptionsString, "");

    // An auxiliary that cannot be loaded stops before the import target.
    Task().SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, std::string());
    Loaded();
    // The number of int64 option reads so far; the failed loading may add exactly one, the flags
    // read.
    const size_t importReads = Sim().Count(call::EvRstTask::getInt64Option);
    ASSERT_TRUE(ctx->LoadTableRestoreProperties().IsError());
    EXPECT_TRUE(Sim().HasLog("Failed to load auxiliary instance details"));
    EXPECT_EQ(Sim().Count(call::EvRstTask::getInt64Option), importReads + 1);  // the flags only
}

// A loading of the table-restore sweep and of the read table: a named
// auxiliary on another client or a generated one, the import target, or a
// PDB clone.
struct LoadCase {
    const char* name;
    unsigned long long mode;
    bool pdbClone;
    bool namedAuxiliary;
    int64_t importTarget;
};

// A table restore's modes; a PDB clone drops the table-restore bit.
const unsigned long long c_tableLoad =
    OraBaseContext::eJmRestore | OraBaseContext::eJmDataRestorePhase | OraBaseContext::eJmTableRestore;
const unsigned long long c_pdbCloneMode = OraBaseContext::eJmRestore | OraBaseContext::eJmDataRestorePhase;
// The import targets as ImportTargets uses them: 2 another instance, 1 the source.
const int64_t c_importToOther = 2;
const int64_t c_importToSource = 1;
const LoadCase c_namedElsewhere = {"named auxiliary on another client, import elsewhere", c_tableLoad, false, true,
                                   c_importToOther};
const LoadCase c_generatedToSource = {"generated auxiliary, import to the source", c_tableLoad, false, false,
                                      c_importToSource};
const LoadCase c_pdbCloneLoad = {"PDB clone", c_pdbCloneMode, true, false, 0};

// The ids of the auxiliary and import instances SeedLoading adds, which the read table's owner ids
// are formed from.
const int64_t c_auxInstanceId = 20;
const int64_t c_importInstanceId = 30;

// Fixture for loadings seeded with every choice made, so each simulated call that the loading
// makes can be faulted and its effect compared against a clean run.
class TableLoadingTest : public TableRestoreTest {
protected:
    // What the loading starts from: the auxiliary and import instances, the
    // options of every choice, and the tables the browse finds through a data
    // mover's index.
    void SeedLoading(const LoadCase& c)
    {
        // The data mover's client, registered below, the source path list id, and backup role 2,
        // which adds " as sysbackup" to a PDB clone's target.
        const uint64_t moverClientId = 11;
        const int32_t sourcePaths = 1;
        const int backupRoleSysbackup = 2;
        const std::string userPfile = TempDir() + "/user_init.ora";
        // Reseed before the file is written, so the parameter file named in the options exists for
        // the loading.
        Reseed();
        std::ofstream(userPfile) << "db_name=AUX\n";
        InstanceRecord().Set("oracleBackupRole", std::to_string(backupRoleSysbackup));
        sim::AppMgr()
            .AddInstance(c_auxInstanceId, c_dstClientId, 22, "AUX1")
            .Set("connectUser", "auxuser")
            .Set("connectService", "aux_svc")
            .Set("databaseName", "AUXDB")
            .Set("oracleHome", "/u01/aux")
            .Set("oracleUser", "auxos");
        sim::AppMgr()
            .AddInstance(c_importInstanceId, c_dstClientId, 22, "IMP")
            .Set("connectUser", "impuser")
            .Set("connectPassword", "KYENC1:imp")
            .Set("connectService", "imp_svc")
            .Set("databaseName", "IMPDB")
            .Set("oracleHome", "/u01/imp")
            .Set("oracleUser", "impos");
        // A named auxiliary also asks for the table to be dropped; the generated and PDB cases set
        // no flags.
        Task()
            .SetOption(c_jobId, c_optTableRestoreFlags, c.namedAuxiliary ? c_flagAuxNamed | c_flagDropTable : 0)
            .SetOption(c_jobId, c_optAuxSid, std::string("AUX1"))
            .SetOption(c_jobId, c_optAuxClient, int64_t(c_dstClientId))
            .SetOption(c_jobId, c_optAuxPfile, userPfile)
            .SetBoolOption(c_jobId, c_optCleanupAux, true)
            .SetOption(c_jobId, c_optImportTarget, c.importTarget)
            .SetOption(c_jobId, c_optImportSid, std::string("IMP"))
            .SetOption(c_jobId, c_optImportClient, int64_t(c_dstClientId))
            .SetBoolOption(c_jobId, c_optDataPump, true)
            .SetBoolOption(c_jobId, c_optIncludeIndexes, true)
            .SetBoolOption(c_jobId, c_optExportParameters, true)
            .SetOption(c_jobId, c_optExportParametersText, std::string("PARALLEL=2"));
        if (c.pdbClone)
            Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
        // A mover client known to the simulated index and a table path under it, so the browse
        // that follows the loading finds a table.
        sim::AppMgr().AddClient(moverClientId, "qh1", "qh1.example.com");
        sim::Index().AddServer(moverClientId, "qh1*qh1.example.com*7010*7012", 2).subclient = "default";
        sim::Index().AddPath("/TblView/ORCL/SCOTT/EMP/USERS");
        Task().AddPath(c_jobId, sourcePaths, "/ORCL/SCOTT/EMP");
        Task().SetOption(c_jobId, c_optMoverClient, std::to_string(moverClientId));
        MakeContext(c.mode);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // Set after Initialize, as in Loaded; the Oracle user is the test user so the
        // parameter-file copy can succeed.
        ctx->GetOracleProp()->m_oracleHome = "/u01/prop";
        ctx->GetOracleProp()->m_oraOSUser = TestOracleUser::Name();
    }

    TAVError Load(const LoadCase& c)
    {
        // A PDB clone loads only its auxiliary instance; a table restore loads all its properties,
        // the auxiliary among them.
        return c.pdbClone ? ctx->LoadAuxiliaryInstance() : ctx->LoadTableRestoreProperties();
    }

    // What the loading chose, as text (no password: only whether one is held).
    std::string Describe()
    {
        const T& o = Options();
        std::ostringstream out;
        // The kept fragments in EachReadFailedOrNotSet are substrings of this text, so changing a
        // field's order or separator breaks those rows.
        out << "aux=" << o.m_auxSid << "/" << o.m_auxDbName << "/" << o.m_auxPfile << "/" << o.m_auxConnectUser << "@"
            << o.m_auxConnectMachine << "/" << o.m_auxOracleHome << "/" << o.m_auxOsUser << "/" << o.m_auxClientId
            << "/" << o.m_auxInstanceId << "/" << o.m_auxSpecified << " staging=" << o.m_stagingPath
            << " drop=" << o.m_dropTable << " version=" << o.m_oraVersion << " remote=" << o.m_remoteTarget
            << " target=" << o.m_tgtSid << "/" << o.m_tgtConnectUser << "@" << o.m_tgtConnectService << "/"
            << o.m_tgtDbName << "/" << o.m_tgtOracleHome << "/" << o.m_tgtOsUser << " import=" << o.m_importTarget
            << "/" << o.m_impSid << "/" << o.m_impConnectUser << "@" << o.m_impConnectService << "/" << o.m_impDbName
            << "/" << o.m_impOracleHome << "/" << o.m_importClientId
            << " import password=" << (o.m_impConnectPassword.empty() ? "none" : "held") << " advanced=" << std::hex
            << o.m_AdvImportOptions << std::dec << "/" << o.m_AdvImportOptionsString << " tables=" << o.m_tables.size()
            << " rollback=" << ctx->RollbackSegments() << " wallet=" << ctx->GetWalletAuthentication()
            << " client=" << ctx->DstClientId() << "/" << ctx->GetClientName();
        return out.str();
    }
};

// Each platform call of the table-restore loading made to fail in turn: a
// failed read is a reported failure, never a restore elsewhere or with other
// choices than were made.
TEST_F(TableLoadingTest, LoadingSweep)
{
    // Each of the three loadings is swept from its own fresh seed.
    for (const LoadCase* c : {&c_namedElsewhere, &c_generatedToSource, &c_pdbCloneLoad}) {
        SCOPED_TRACE(c->name);
        // The first lambda reseeds before each run; the second runs the loading and turns its
        // result into an outcome, a failure with its message or a success with the described
        // choices.
        FaultSweep sweep([&] { SeedLoading(*c); },
                         [&] {
                             const TAVError err = Load(*c);
                             if (err.IsError())
                                 return SweepOutcome::Failure(err.GetErrorStr());
                             return SweepOutcome::Success(Describe());
                         });
        // Calls whose failure is allowed to leave the outcome unchanged, each with the reason
        // given as text.
        sweep.Tolerate(call::EvRstTask::setBackupSetId, "the backup set is handed back to the task, answer not needed")
            .Tolerate(call::EvRstTask::setSubclientId, "the subclient is handed back to the task, answer not needed")
            .Tolerate(call::CommandLineSubclient::getCommandLineAppId,
                      "the task holds its backup set, so the command-line subclient is not needed")
            .Tolerate(call::EvRstTask::getFirstPath, "a path list that cannot be read is an empty one");
        // The sweep must have faulted at least one call.
        EXPECT_GT(sweep.Run(), 0u);
    }
}

// Each read of the loading, failed and not set. A failed read is reported
// naming what it read; a value not set leaves its preset, for the checks
// after it to judge. A row names the read by its call and the record or
// option it reads (and which of those calls, counted in a clean run).
TEST_F(TableLoadingTest, EachReadFailedOrNotSet)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    // Owner ids as text, the way the recorded calls carry them, so a row can name which instance a
    // read is made for.
    const std::string source = std::to_string(c_instanceId);
    const std::string aux = std::to_string(c_auxInstanceId);
    const std::string import = std::to_string(c_importInstanceId);
    struct Case {
        const char* name;
        const LoadCase& load;
        const sim::CallName& call;
        std::string arg;  // the owner id or option id the read is made with
        // Which of the matching calls in a clean run is armed: 2 for the source's connect user
        // when importing to the source, since the target check reads it first.
        int which;
        long long answer;
        const char* failure;  // null: loaded
        const char* kept;     // what the loading chose with the value not set
    };
    // Option ids as hex text, matching the recorded calls' arguments.
    const auto option = [](uint32_t id) { return sim::Hex(id); };
    // In each not-set row the kept fragment shows the empty field: " import=2/IMP/@imp_svc/IMPDB/"
    // has nothing between "/" and "@", where the import's connect user would be, and "/u01/aux//"
    // has an empty auxiliary OS user between its home and its client id.
    const Case cases[] = {
        // The import instance's connection.
        {"import user failed", c_namedElsewhere, call::OracleInstance::getConnectUser, import, 1, c_failed,
         "Query of instance property [getConnectUser] failed.", nullptr},
        {"import user not set", c_namedElsewhere, call::OracleInstance::getConnectUser, import, 1, c_notSet, nullptr,
         " import=2/IMP/@imp_svc/IMPDB/"},
        {"import service failed", c_namedElsewhere, call::OracleInstance::getConnectService, import, 1, c_failed,
         "Query of instance property [getConnectService] failed.", nullptr},
        {"import service not set", c_namedElsewhere, call::OracleInstance::getConnectService, import, 1, c_notSet,
         nullptr, " import=2/IMP/impuser@/IMPDB/"},
        {"import database failed", c_namedElsewhere, call::OracleInstance::getDatabaseName, import, 1, c_failed,
         "Query of instance property [getDatabaseName] failed.", nullptr},
        {"import database not set", c_namedElsewhere, call::OracleInstance::getDatabaseName, import, 1, c_notSet,
         nullptr, " import=2/IMP/impuser@imp_svc//"},
        {"import home failed", c_namedElsewhere, call::OracleInstance::getOracleHome, import, 1, c_failed,
         "Query of instance property [getOracleHome] failed.", nullptr},
        {"import home not set", c_namedElsewhere, call::OracleInstance::getOracleHome, import, 1, c_notSet, nullptr,
         " import=2/IMP/impuser@imp_svc/IMPDB//"},
        {"auxiliary OS user failed", c_namedElsewhere, call::OracleInstance::getOracleUser, aux, 1, c_failed,
         "Query of instance property [getOracleUser] failed.", nullptr},
        {"auxiliary OS user not set", c_namedElsewhere, call::OracleInstance::getOracleUser, aux, 1, c_notSet, nullptr,
         "/u01/aux//"},
        // The import target's own options.
        {"import client failed", c_namedElsewhere, call::EvRstTask::getIntOption, option(c_optImportClient), 1,
         c_failed, "Query of restore option [import client] failed.", nullptr},
        // No client: no instance of that name is found there, the import
        // connects by operating-system authentication with the auxiliary's home.
        {"import client not set", c_namedElsewhere, call::EvRstTask::getIntOption, option(c_optImportClient), 1,
         c_notSet, nullptr, " import=2/IMP//@/IMP//u01/aux/0 "},
        {"import SID failed", c_namedElsewhere, call::EvRstTask::getStringOption, option(c_optImportSid), 1, c_failed,
         "Query of restore option [import SID] failed.", nullptr},
        {"import SID not set", c_namedElsewhere, call::EvRstTask::getStringOption, option(c_optImportSid), 1, c_notSet,
         nullptr, " import=2///@//"},
        // Import to the source: the source's own connection.
        {"source SID failed", c_generatedToSource, call::OracleInstance::getOracleSid, source, 1, c_failed,
         "Query of instance property [getOracleSid] failed.", nullptr},
        {"source SID not set", c_generatedToSource, call::OracleInstance::getOracleSid, source, 1, c_notSet, nullptr,
         " import=1//sys@orcl_svc/"},
        {"source user failed", c_generatedToSource, call::OracleInstance::getConnectUser, source, 2, c_failed,
         "Query of instance property [getConnectUser] failed.", nullptr},
        {"source user not set", c_generatedToSource, call::OracleInstance::getConnectUser, source, 2, c_notSet, nullptr,
         " import=1/ORCL/@orcl_svc/"},
        {"source password failed", c_generatedToSource, call::OracleInstance::getConnectPassword, source, 1, c_failed,
         "Query of instance property [getConnectPassword] failed.", nullptr},
        {"source password not set", c_generatedToSource, call::OracleInstance::getConnectPassword, source, 1, c_notSet,
         nullptr, " import password=none "},
        {"source service failed", c_generatedToSource, call::OracleInstance::getConnectService, source, 1, c_failed,
         "Query of instance property [getConnectService] failed.", nullptr},
        {"source service not set", c_generatedToSource, call::OracleInstance::getConnectService, source, 1, c_notSet,
         nullptr, " import=1/ORCL/sys@/"},
        // Export choices.
        {"export parameters given failed", c_namedElsewhere, call::EvRstTask::getBoolOption,
         option(c_optExportParameters), 1, c_failed,
         "Query of restore option [additional export parameters given] failed.", nullptr},
        {"export parameters given not set", c_namedElsewhere, call::EvRstTask::getBoolOption,
         option(c_optExportParameters), 1, c_notSet, nullptr, "/ tables="},
        {"export parameters failed", c_namedElsewhere, call::EvRstTask::getStringOption,
         option(c_optExportParametersText), 1, c_failed,
         "Query of restore option [additional export parameters] failed.", nullptr},
        {"export parameters not set", c_namedElsewhere, call::EvRstTask::getStringOption,
         option(c_optExportParametersText), 1, c_notSet, nullptr, "/ tables="},
        // The auxiliary instance.
        {"rollback segments failed", c_namedElsewhere, call::OracleInstance::getRollbackSegments, source, 1, c_failed,
         "Query of instance property [getRollbackSegments] failed.", nullptr},
        {"rollback segments not set", c_namedElsewhere, call::OracleInstance::getRollbackSegments, source, 1, c_notSet,
         nullptr, " rollback= "},
        {"target user failed", c_namedElsewhere, call::OracleInstance::getConnectUser, source, 1, c_failed,
         "Query of instance property [getConnectUser] failed.", nullptr},
        {"target user not set", c_namedElsewhere, call::OracleInstance::getConnectUser, source, 1, c_notSet,
         "Oracle Instance target connect string cannot be empty while performing table restore.", nullptr},
        {"staging path failed", c_namedElsewhere, call::EvRstTask::getStringOption,
         option(taskopt::tablerestore::c_optStagingPath), 1, c_failed, "Query of restore option [staging path] failed.",
         nullptr},
        {"staging path not set", c_namedElsewhere, call::EvRstTask::getStringOption,
         option(taskopt::tablerestore::c_optStagingPath), 1, c_notSet,
         "Staging path received for Table Restore is empty.", nullptr},
        {"Oracle version failed", c_namedElsewhere, call::OracleInstance::getOracleVersion, source, 1, c_failed,
         "Query of instance property [getOracleVersion] failed.", nullptr},
        {"Oracle version not set", c_namedElsewhere, call::OracleInstance::getOracleVersion, source, 1, c_notSet,
         nullptr, " version=0 "},
        {"auxiliary SID failed", c_namedElsewhere, call::EvRstTask::getStringOption, option(c_optAuxSid), 1, c_failed,
         "Query of restore option [auxiliary SID] failed.", nullptr},
        // No name: no instance of it is found, the auxiliary runs on the source's client.
        {"auxiliary SID not set", c_namedElsewhere, call::EvRstTask::getStringOption, option(c_optAuxSid), 1, c_notSet,
         nullptr, "aux=//"},
        // The target details the remote auxiliary needs.
        {"target SID failed", c_namedElsewhere, call::Instance::getInstanceName, source, 1, c_failed,
         "Query of instance property [getInstanceName] failed.", nullptr},
        {"target SID not set", c_namedElsewhere, call::Instance::getInstanceName, source, 1, c_notSet, nullptr,
         " target=/"},
        // A PDB clone connects to its target with the backup role.
        {"backup role failed", c_pdbCloneLoad, call::OracleInstance::getOracleBackupRole, source, 1, c_failed,
         "Query of instance property [getOracleBackupRole] failed.", nullptr},
        {"backup role not set", c_pdbCloneLoad, call::OracleInstance::getOracleBackupRole, source, 1, c_notSet, nullptr,
         "/u01/src/ import="},
    };
    // A clean run records the calls and the choices, then the same seed is loaded again with the
    // chosen read answered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedLoading(c.load);
        ASSERT_FALSE(Load(c.load).IsError());
        const std::string clean = Describe();
        const std::vector<sim::CallRecord> calls = Sim().Calls();
        SeedLoading(c.load);
        // Arm finds the call to answer among the clean run's calls by name, argument and position,
        // and fails the row if there is none.
        ASSERT_TRUE(readanswer::Arm(calls, c.call, c.arg, c.answer, c.which));
        const TAVError err = Load(c.load);
        SimFixture::ExpectArmedFaultsFired();
        // Checks the loading failed with exactly the row's message, or succeeded when the row
        // expects it to.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            // A failed read also sets the job's pending reason.
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        const std::string loaded = Describe();
        // A read left unset must change what was chosen, and the row's fragment must show how.
        EXPECT_NE(loaded, clean);
        EXPECT_NE(loaded.find(c.kept), std::string::npos) << loaded;
    }
}

}  // namespace

}  // namespace orabasecontexttablerestoretest
