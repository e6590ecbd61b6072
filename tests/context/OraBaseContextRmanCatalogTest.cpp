/*
 * Tests how a backup context and a restore context load the RMAN catalog user, password and
 * service from a simulated AppMgr and restore task. Each table row seeds the source values, builds
 * a fresh context, arms at most one failure on a chosen call, and calls LoadRmanCatalogProp. It
 * then checks either the loaded values, or the refusal text, the JPR flag and an emptied password.
 * Every check also scans the simulator's logs and recorded calls so that neither plain password
 * appears there. Armed faults must have fired, and they are cleared before the next row.
 */
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextrmancatalogtest {

using namespace taskopt::restore;

namespace {

// These plain passwords are enciphered into the instance record and the task;
// ExpectNowhereRecorded searches for exactly these strings.
const char* const c_instancePassword = "inst-cat-secret";
const char* const c_taskPassword = "task-cat-secret";
// This is stored in place of an enciphered password; the rows that use it arm no fault and still
// expect the decipher to fail.
const char* const c_notStored = "not a stored form";
using readanswer::c_failed;
using readanswer::c_notSet;

// The catalog of a backup comes from the instance record, that of a restore
// from the restore task; a read that fails, or a stored password that does
// not decipher, fails the load by name and leaves the catalog off.
class RmanCatalogTest : public RestoreFixture {
protected:
    void SetUp() override
    {
        RestoreFixture::SetUp();
        // Runs after the base fixture's SetUp, so the registry value is present before any test
        // body enciphers a password.
        RegistryStore::Write("Base", "sPasswordKey", "test-key");
    }

    // The result is dereferenced unchecked, so the simulated AppMgr must already hold an instance
    // under c_instanceId.
    sim::SimInstance& Source() { return *sim::AppMgr().FindInstance(c_instanceId); }

    TestContext& Backup()
    {
        // Called once per table row, so each row loads into a context built for that row alone.
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        ctx->SetInstanceForTest(new OracleInstance(c_instanceId));
        // LoadRmanCatalogProp fills this prop, and both Expect helpers dereference GetOracleProp
        // without a null check.
        ctx->AllocateOracleProp();
        return *ctx;
    }

    // Arms the nth occurrence of `call` from now on; 0 arms none.
    void FailNext(const sim::CallName& call, int nth, int answer)
    {
        // The target is offset by the calls already made. If `call` ran 3 times before and nth is
        // 2, the fault lands on occurrence 5 overall, which is the second such call during the
        // coming load.
        if (nth != 0)
            Sim().Fail(call, static_cast<int>(Sim().Count(call)) + nth, answer);
    }

    // No log line and no recorded call carries a plain catalog password.
    void ExpectNowhereRecorded()
    {
        // Matches by substring in every log line and in every call's string form; the streamed
        // text shows the offending entry.
        for (const char* secret : {c_instancePassword, c_taskPassword}) {
            for (const sim::LogLine& line : Sim().Logs())
                EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
            for (const sim::CallRecord& call : Sim().Calls())
                EXPECT_EQ(call.ToString().find(secret), std::string::npos) << call.ToString();
        }
    }

    // The catalog is on, with what the load could read.
    void ExpectLoaded(OraBaseContext& context, const TAVError& err, const char* user, const char* password,
                      const char* service)
    {
        // The ASSERT returns from this helper only, so the prop checks below are skipped after a
        // failed load.
        ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
        EXPECT_FALSE(context.IsRmanNoCatalog());
        const OracleProp_t& prop = *context.GetOracleProp();
        EXPECT_EQ(prop.m_catalogUser, user);
        EXPECT_EQ(prop.m_catalogPassword, password);
        EXPECT_EQ(prop.m_catalogService, service);
        ExpectNowhereRecorded();
    }

    // Checks a refused load: the exact error text, JPR set on the error, the no-catalog switch on
    // and the password field left empty.
    void ExpectRefused(OraBaseContext& context, const TAVError& err, const std::string& text, const std::string& stored)
    {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), text);
        EXPECT_TRUE(err.IsSetJPR());
        EXPECT_TRUE(context.IsRmanNoCatalog());
        const OracleProp_t& prop = *context.GetOracleProp();
        EXPECT_TRUE(prop.m_catalogPassword.empty());
        // Compared against the row's stored form, so a refused load must not have copied the raw
        // stored string into the field.
        EXPECT_NE(prop.m_catalogPassword, stored);
        ExpectNowhereRecorded();
    }
};

// A value the record or the task does not carry leaves its preset: the
// catalog is used (the use-catalog flag, the no-catalog option), and a user,
// password or service not set is empty, which a restore refuses by name.
TEST_F(RmanCatalogTest, BackupReadsFailedOrNotSet)
{
    // Enciphered once and shared by the rows; the NUL row appends to it.
    const std::string stored = PasswordCodec::Encipher(c_instancePassword);
    // A useCatalog of "0" only matters in the first two rows. When the flag read fails, the load
    // is refused. When the read answers not-set, the preset applies and the catalog is loaded with
    // rman, the deciphered password and rcat, despite the record's 0.
    struct {
        const char* name;
        const char* useCatalog;  // as the instance holds it
        std::string storedPassword;
        const sim::CallName* failing;
        int answer;
        const char* failure;  // null: the catalog is loaded
        const char* user;
        const char* password;
        const char* service;
    } cases[] = {
        {"use-catalog flag of an instance without a catalog", "0", stored,
         &sim::call::OracleInstance::getUseRmanCatalog, c_failed,
         "Query of instance property [getUseRmanCatalog] failed.", nullptr, nullptr, nullptr},
        {"use-catalog flag not set: the catalog is used", "0", stored, &sim::call::OracleInstance::getUseRmanCatalog,
         c_notSet, nullptr, "rman", c_instancePassword, "rcat"},
        {"catalog user", "1", stored, &sim::call::OracleInstance::getRmanCatalogUser, c_failed,
         "Query of instance property [getRmanCatalogUser] failed.", nullptr, nullptr, nullptr},
        {"catalog user not set", "1", stored, &sim::call::OracleInstance::getRmanCatalogUser, c_notSet, nullptr, "",
         c_instancePassword, "rcat"},
        {"catalog password", "1", stored, &sim::call::OracleInstance::getRmanCatalogPassword, c_failed,
         "Query of instance property [getRmanCatalogPassword] failed.", nullptr, nullptr, nullptr},
        {"catalog password not set", "1", stored, &sim::call::OracleInstance::getRmanCatalogPassword, c_notSet, nullptr,
         "rman", "", "rcat"},
        {"catalog service", "1", stored, &sim::call::OracleInstance::getRmanCatalogService, c_failed,
         "Query of instance property [getRmanCatalogService] failed.", nullptr, nullptr, nullptr},
        {"catalog service not set", "1", stored, &sim::call::OracleInstance::getRmanCatalogService, c_notSet, nullptr,
         "rman", c_instancePassword, ""},
        {"password refused by the platform", "1", stored, &sim::call::DecryptThePassword, c_failed,
         "Catalog password decrypt failed.", nullptr, nullptr, nullptr},
        {"password in no stored form", "1", c_notStored, nullptr, 0, "Catalog password decrypt failed.", nullptr,
         nullptr, nullptr},
        // Cut at the NUL, the rest would decipher to a password.
        {"stored form with a NUL inside", "1", stored + std::string(1, '\0') + "41", nullptr, 0,
         "Catalog password decrypt failed.", nullptr, nullptr, nullptr},
    };
    // For each row, the instance record is seeded, a backup context is built, one failure is armed
    // on the next occurrence of the row's call, and the catalog is loaded and checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four fields are rewritten for every row, so no row's flag or stored password carries
        // into the next.
        Source()
            .Set("useRmanCatalog", c.useCatalog)
            .Set("rmanCatalogUser", "rman")
            .Set("rmanCatalogPassword", c.storedPassword)
            .Set("rmanCatalogService", "rcat");
        TestContext& backup = Backup();
        // Rows without a failing call rely on the stored form alone to make the decipher fail.
        if (c.failing)
            FailNext(*c.failing, 1, c.answer);
        const TAVError err = backup.LoadRmanCatalogProp();
        // Fails the row if its armed fault was never reached, for example when the load skipped
        // the read the row targets.
        SimFixture::ExpectArmedFaultsFired();
        if (c.failure)
            ExpectRefused(backup, err, c.failure, c.storedPassword);
        else
            ExpectLoaded(backup, err, c.user, c.password, c.service);
        // A fault left armed would strike the next row's load instead.
        Sim().ClearFaults();
    }
}

// A restore reads the no-catalog option through getIntOption, then user, password and service
// through getStringOption occurrences 1, 2 and 3. A not-set user, password or service is refused
// by name rather than loaded empty.
TEST_F(RmanCatalogTest, RestoreReadsFailedOrNotSet)
{
    const std::string stored = PasswordCodec::Encipher(c_taskPassword);
    // When the task password is "KYENC1:", the instance's stored password is read in its place.
    // There, a not-set instance password loads empty without error, and the second
    // DecryptThePassword of the load is the one applied to the instance's password.
    struct {
        const char* name;
        std::string taskPassword;
        std::string instancePassword;
        const sim::CallName* failing;
        int nth;
        int answer;
        const char* failure;  // null: the catalog is loaded
        const char* password;
    } cases[] = {
        {"no-catalog option", stored, "", &sim::call::EvRstTask::getIntOption, 1, c_failed,
         "Query of restore option [no RMAN catalog] failed.", nullptr},
        {"no-catalog option not set: the catalog is used", stored, "", &sim::call::EvRstTask::getIntOption, 1, c_notSet,
         nullptr, c_taskPassword},
        {"catalog user option", stored, "", &sim::call::EvRstTask::getStringOption, 1, c_failed,
         "Query of restore option [RMAN catalog user] failed.", nullptr},
        {"catalog user option not set", stored, "", &sim::call::EvRstTask::getStringOption, 1, c_notSet,
         "Use Catalog selected, but Catalog user empty.", nullptr},
        {"catalog password option", stored, "", &sim::call::EvRstTask::getStringOption, 2, c_failed,
         "Query of restore option [RMAN catalog password] failed.", nullptr},
        {"catalog password option not set", stored, "", &sim::call::EvRstTask::getStringOption, 2, c_notSet,
         "Use Catalog selected, but Catalog  Password is empty.", nullptr},
        {"catalog service option", stored, "", &sim::call::EvRstTask::getStringOption, 3, c_failed,
         "Query of restore option [RMAN catalog service] failed.", nullptr},
        {"catalog service option not set", stored, "", &sim::call::EvRstTask::getStringOption, 3, c_notSet,
         "Use Catalog selected, but Catalog Service is empty.", nullptr},
        {"task's password refused by the platform", stored, "", &sim::call::DecryptThePassword, 1, c_failed,
         "Catalog password decrypt failed.", nullptr},
        {"task's password in no stored form", c_notStored, "", nullptr, 0, 0, "Catalog password decrypt failed.",
         nullptr},
        {"instance's password read in its place", "KYENC1:", PasswordCodec::Encipher(c_instancePassword),
         &sim::call::OracleInstance::getRmanCatalogPassword, 1, c_failed,
         "Query of instance property [getRmanCatalogPassword] failed.", nullptr},
        {"instance's password not set in its place", "KYENC1:", PasswordCodec::Encipher(c_instancePassword),
         &sim::call::OracleInstance::getRmanCatalogPassword, 1, c_notSet, nullptr, ""},
        {"instance's password refused by the platform", "KYENC1:", PasswordCodec::Encipher(c_instancePassword),
         &sim::call::DecryptThePassword, 2, c_failed, "Catalog password decrypt failed.", nullptr},
        {"instance's password in no stored form", "KYENC1:", c_notStored, nullptr, 0, 0,
         "Catalog password decrypt failed.", nullptr},
    };
    // Only the instance's stored password is reset per row; the record's other fields are left as
    // they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source().Set("rmanCatalogPassword", c.instancePassword);
        // The task options for c_jobId are rewritten before MakeRestore, so the new restore
        // context reads this row's values.
        Task().SetOption(c_jobId, c_optCatalogUser, "rman");
        Task().SetOption(c_jobId, c_optCatalogPassword, c.taskPassword);
        Task().SetOption(c_jobId, c_optCatalogService, "rcat");
        RestoreContext& rc = MakeRestore();
        // Gives the restore an instance object, so the fallback rows can read the instance's
        // password.
        rc.SetInstanceForTest(new OracleInstance(c_instanceId));
        if (c.failing)
            FailNext(*c.failing, c.nth, c.answer);
        const TAVError err = rc.LoadRmanCatalogProp();
        SimFixture::ExpectArmedFaultsFired();
        if (c.failure)
            ExpectRefused(rc, err, c.failure, c.taskPassword);
        else
            ExpectLoaded(rc, err, "rman", c.password, "rcat");
        Sim().ClearFaults();
    }
}

// Three fault-free loads each check that the deciphered value lands in m_catalogPassword. A single
// scan at the end then covers the logs and calls of all three loads.
TEST_F(RmanCatalogTest, ADecipheredPasswordReachesOnlyTheRecord)
{
    // A backup from the instance, a restore from the task, and a restore that
    // falls back to the instance's password.
    Source()
        .Set("useRmanCatalog", "1")
        .Set("rmanCatalogUser", "rman")
        .Set("rmanCatalogPassword", PasswordCodec::Encipher(c_instancePassword))
        .Set("rmanCatalogService", "rcat");
    TestContext& backup = Backup();
    ASSERT_FALSE(backup.LoadRmanCatalogProp().IsError());
    EXPECT_EQ(backup.GetOracleProp()->m_catalogPassword, c_instancePassword);

    // The first pass deciphers the task's own password; the second, with "KYENC1:", yields the
    // instance's password.
    for (const std::string& taskPassword : {PasswordCodec::Encipher(c_taskPassword), std::string("KYENC1:")}) {
        Task().SetOption(c_jobId, c_optCatalogUser, "rman");
        Task().SetOption(c_jobId, c_optCatalogPassword, taskPassword);
        Task().SetOption(c_jobId, c_optCatalogService, "rcat");
        RestoreContext& rc = MakeRestore();
        rc.SetInstanceForTest(new OracleInstance(c_instanceId));
        ASSERT_FALSE(rc.LoadRmanCatalogProp().IsError());
        EXPECT_EQ(rc.GetOracleProp()->m_catalogPassword,
                  taskPassword == "KYENC1:" ? c_instancePassword : c_taskPassword);
        EXPECT_FALSE(rc.IsRmanNoCatalog());
    }
    ExpectNowhereRecorded();
}

}  // namespace

}  // namespace orabasecontextrmancatalogtest
