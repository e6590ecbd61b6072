/*
 * Tests how a restore context loads the duplicate-database target: which instance on the
 * destination client is the duplicate, and the SID, connect user, deciphered password, service and
 * backup role used to reach the source. Each case seeds the simulated server through the fixture
 * (Seed once in SetUp, or Reseed per table row), builds the context with MakeDuplicate, calls
 * LoadDupTargetProperties and flattens the result with Target into one comparable string. A
 * single-instance source gives its connect details from the instance itself, while a RAC source
 * gives them from its first serving node. Failure rows check the exact error text and IsSetJPR,
 * and ExpectNoSecretLogged checks that no plain password reaches the log.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/TaskOptionIds.h"
#include "context/RacNodeStatus.h"
#include "orainfo/OraInfoBase.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextduplicatetargettest {

using namespace taskopt::restore;
namespace call = sim::call;

// The duplicate target: which instance the duplicate database is, and how RMAN
// reaches the source database from it.
namespace {

const int c_oracleAppType = KY_APPTYPE_ORACLE;
const unsigned c_dstClientId = 3;
const long c_dupInstanceId = 9;
// Seeded as the source's backup role, so the expected target strings below read role=2 for it.
const int c_sysbackupRole = OraInfoBase::eConnectAsSysBackup;
// Node states for RAC node lists; in these tests started, shutdown and unknown nodes are passed
// over, and mounted or read-write nodes are taken.
const uint64_t c_nodeStarted = eRacInstStarted;
const uint64_t c_nodeReadWrite = eRacInstReadWrite;
const uint64_t c_nodeShutdown = eRacInstShutdown;
const uint64_t c_nodeUnknown = eRacInstUnknown;
// Stands for a stored password of 1024 characters, one more than fits.
const char* const c_overLong = "over-long";

// Every test starts from the named-user source that SetUp seeds; table tests call Reseed before
// each row so that no row sees another row's overrides.
class DuplicateTargetTest : public RestoreFixture {
protected:
    void SetUp() override
    {
        RestoreFixture::SetUp();
        // Seed looks up the source instance, so it must run after the base setup has made that
        // instance.
        Seed();
    }

    // The source instance "orcl" (7) on client 2 with a named connect user, and
    // on destination client 3 the duplicate's instance "DUP" (9).
    void Seed()
    {
        // The key is written before the Encipher calls below and before any load deciphers a
        // stored password.
        RegistryStore::Write("Base", "sPasswordKey", "test-key");
        // The stored password is the enciphered form of "src-secret"; a successful load shows
        // password=src-secret, and that plain text must never appear in a log line.
        sim::AppMgr()
            .FindInstance(c_instanceId)
            ->Set("connectUser", "sys")
            .Set("connectPassword", PasswordCodec::Encipher("src-secret"))
            .Set("connectService", "orclsvc")
            .Set("oracleBackupRole", std::to_string(c_sysbackupRole));
        // Destination client 3 holds instance 9, whose instance name "DUP" matches the duplicate
        // name option set below, so the by-name lookup finds 9.
        sim::AppMgr().AddClient(c_dstClientId, "cl3", "cl3.example.com");
        sim::AppMgr().AddInstance(c_dupInstanceId, c_dstClientId, c_oracleAppType, "DUP").Set("databaseName", "DUP");
        // The duplicate name is the first thing the load needs; with an empty value it stops with
        // "Duplicate DB name is empty." and no target record.
        Task().SetOption(c_jobId, c_optDuplicateName, "DUP");
    }

    // A fresh server with the records above, for the next case of a table.
    void Reseed()
    {
        // Reset drops every simulated record, so the source client and instance are added again
        // before Seed, which only amends them.
        Sim().Reset();
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, c_oracleAppType, "orcl");
        Seed();
    }

    // A started node ahead of a read-write one; the load is expected to skip orcl1 and take
    // orcl2's own user, password and service.
    void MakeRacSource()
    {
        sim::AppMgr().FindClient(c_clientId)->rac = true;
        sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(Node("orcl1", c_nodeStarted, "sys", "n1-secret"));
        sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(Node("orcl2", c_nodeReadWrite, "sys", "n2-secret"));
    }

    // An empty password stays empty instead of being enciphered, so a row can give a node no
    // stored password; the service is the name plus "svc", so "orcl2" gives "orcl2svc".
    static OracleRacInstanceInfo Node(const std::string& name, uint64_t status, const std::string& user,
                                      const std::string& password)
    {
        OracleRacInstanceInfo node;
        node.m_instanceName = name;
        node.m_status = status;
        node.m_connectUser = user;
        node.m_connectPassword = password.empty() ? "" : PasswordCodec::Encipher(password);
        node.m_connectService = name + "svc";
        return node;
    }

    // The load reads from the source instance and client objects bound here, and it searches
    // destination client 3 for the duplicate instance.
    RestoreContext& MakeDuplicate()
    {
        RestoreContext& rc = MakeRestore();
        rc.SetInstanceForTest(new OracleInstance(c_instanceId));
        rc.SetClientObject(new KYClient(c_clientId));
        rc.SetDstClientId(c_dstClientId);
        return rc;
    }

    // Returns the load's error and writes the duplicate instance id into id.
    TAVError Load(unsigned long& id) { return Restore().LoadDupTargetProperties(id); }

    // Returns "none" when no target record exists; otherwise the password is printed through str()
    // and the wallet flag is read from the context, not from the record.
    static std::string Target(RestoreContext& rc)
    {
        const DuplicateTargetProp_t* t = rc.GetDupTargetProp();
        if (!t)
            return "none";
        std::ostringstream out;
        out << "name=" << t->m_targetName << " sid=" << t->m_sid << " user=" << t->m_connectUser
            << " password=" << t->m_connectPassword.str() << " service=" << t->m_service << " role=" << t->m_backupRole
            << " given=" << t->m_detailsGiven << " wallet=" << rc.GetWalletAuthentication();
        return out.str();
    }

    // Every log line is checked against every plain password, and a failure prints the offending
    // line.
    void ExpectNoSecretLogged(const std::vector<std::string>& secrets)
    {
        for (const sim::LogLine& line : Sim().Logs())
            for (const std::string& secret : secrets)
                EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
};

// Each row reseeds, then overrides only its non-null fields, so a null field keeps the seeded
// named-user value.
TEST_F(DuplicateTargetTest, SingleInstanceTargets)
{
    struct {
        const char* name;
        bool wallet;
        const char* user;      // null: keep "sys"
        const char* password;  // stored form; null: keep the enciphered "src-secret"
        const char* sid;       // null: keep "orcl"
        const char* failure;   // null: success
        const char* target;    // on success
    } cases[] = {
        {"named user", false, nullptr, nullptr, nullptr, nullptr,
         "name=DUP sid=orcl user=sys password=src-secret service=orclsvc role=2 given=1 wallet=0"},
        {"os authentication", false, "/", "", nullptr, nullptr,
         "name=DUP sid=orcl user=/ password= service=orclsvc role=2 given=1 wallet=0"},
        {"wallet without user", true, "", "", nullptr, nullptr,
         "name=DUP sid=orcl user= password= service=orclsvc role=2 given=1 wallet=1"},
        {"no user without wallet", false, "", nullptr, nullptr, "Target instance User is empty.", nullptr},
        {"no instance name", false, nullptr, nullptr, "", "Target instance SID is empty.", nullptr},
        {"password deciphers to nothing", false, nullptr, "KYENC1:", nullptr,
         "Target instance Password decryption failed. Check your target password is not empty.", nullptr},
        {"password does not decipher", false, nullptr, "not a stored form", nullptr,
         "Target instance password decrypt failed.", nullptr},
        {"stored password over the buffer", false, nullptr, c_overLong, nullptr,
         "Stored password of the target instance is longer than 1023 characters.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        sim::SimInstance& source = *sim::AppMgr().FindInstance(c_instanceId);
        source.Set("walletAuthentication", c.wallet ? "1" : "0");
        if (c.user)
            source.Set("connectUser", c.user);
        if (c.password)
            source.Set("connectPassword", c.password == c_overLong ? std::string(1024, 'x') : c.password);
        if (c.sid)
            source.name = c.sid;
        RestoreContext& rc = MakeDuplicate();
        unsigned long id = 0;
        const TAVError err = Load(id);
        if (c.failure) {
            EXPECT_EQ(err.GetErrorStr(), c.failure);
            EXPECT_TRUE(err.IsSetJPR());
        } else {
            ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
            EXPECT_EQ(id, static_cast<unsigned long>(c_dupInstanceId));
            EXPECT_EQ(Target(rc), c.target);
        }
        // With OS authentication ("/") or an empty user, the load must not read the stored
        // password at all; this holds even for the failing empty-user row.
        if (c.user && (std::string(c.user) == "/" || std::string(c.user).empty())) {
            EXPECT_EQ(Sim().Count(call::OracleInstance::getConnectPassword), 0u);
        }
        // Checked in every row, failing ones included.
        ExpectNoSecretLogged({"src-secret"});
    }
}

// Each read of a single-instance target, failed and not set. A failed read
// is reported naming what it read; a value not set keeps its preset, which
// the checks after it judge.
TEST_F(DuplicateTargetTest, EachReadFailedOrNotSet)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    // Reads of the source instance carry its id as argument; in by-name rows the database name is
    // read from candidate 22 instead.
    const std::string source = std::to_string(c_instanceId);
    const long byDbNameId = 22;
    const std::string candidate = std::to_string(byDbNameId);
    struct Case {
        const char* name;
        bool byDbName;  // the duplicate is found by its database name
        const sim::CallName& call;
        std::string arg;
        long long answer;
        const char* failure;  // null: loaded
        const char* target;
    };
    // clang-format off
    const Case cases[] = {
        {"duplicate name failed",      false, call::EvRstTask::getStringOption,        sim::Hex(c_optDuplicateName), c_failed, "Query of restore option [duplicate database name] failed.", nullptr},
        {"duplicate name not set",     false, call::EvRstTask::getStringOption,        sim::Hex(c_optDuplicateName), c_notSet, "Duplicate DB name is empty.", nullptr},
        {"backup role failed",         false, call::OracleInstance::getOracleBackupRole, source, c_failed, "Query of instance property [getOracleBackupRole] failed.", nullptr},
        {"backup role not set",        false, call::OracleInstance::getOracleBackupRole, source, c_notSet, nullptr,
         "name=DUP sid=orcl user=sys password=src-secret service=orclsvc role=0 given=1 wallet=0"},
        {"instance name failed",       false, call::Instance::getInstanceName,         source, c_failed, "Query of instance property [getInstanceName] failed.", nullptr},
        {"instance name not set",      false, call::Instance::getInstanceName,         source, c_notSet, "Target instance SID is empty.", nullptr},
        {"connect user failed",        false, call::OracleInstance::getConnectUser,    source, c_failed, "Query of instance property [getConnectUser] failed.", nullptr},
        {"connect user not set",       false, call::OracleInstance::getConnectUser,    source, c_notSet, "Target instance User is empty.", nullptr},
        {"connect password failed",    false, call::OracleInstance::getConnectPassword, source, c_failed, "Query of instance property [getConnectPassword] failed.", nullptr},
        {"connect password not set",   false, call::OracleInstance::getConnectPassword, source, c_notSet,
         "Target instance Password decryption failed. Check your target password is not empty.", nullptr},
        {"connect service failed",     false, call::OracleInstance::getConnectService, source, c_failed, "Query of instance property [getConnectService] failed.", nullptr},
        {"connect service not set",    false, call::OracleInstance::getConnectService, source, c_notSet, nullptr,
         "name=DUP sid=orcl user=sys password=src-secret service= role=2 given=1 wallet=0"},
        {"database name failed",       true,  call::OracleInstance::getDatabaseName,   candidate, c_failed, "Query of instance property [getDatabaseName] failed.", nullptr},
        // No name to compare: no duplicate is found.
        {"database name not set",      true,  call::OracleInstance::getDatabaseName,   candidate, c_notSet, "Duplicate restore instance is same as source instance.", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the same server each time, so the clean run and the armed run make the same
        // calls.
        const auto prepare = [&]() -> RestoreContext& {
            Reseed();
            if (c.byDbName) {
                Task().SetOption(c_jobId, c_optDuplicateName, "dupdb");
                sim::AppMgr()
                    .AddInstance(byDbNameId, c_dstClientId, c_oracleAppType, "inst22")
                    .Set("databaseName", "dupdb");
            }
            return MakeDuplicate();
        };
        unsigned long id = 0;
        // A clean load must succeed first; its call record lets readanswer::Arm pick out the one
        // read to answer with c_failed or c_notSet.
        ASSERT_FALSE(prepare().LoadDupTargetProperties(id).IsError());
        const std::vector<sim::CallRecord> clean = Sim().Calls();
        RestoreContext& rc = prepare();
        // Fails the row when the named call with that argument cannot be armed from the clean
        // record.
        ASSERT_TRUE(readanswer::Arm(clean, c.call, c.arg, c.answer));
        id = 0;
        const TAVError err = Load(id);
        // Confirms the armed answer was actually consumed, so a row cannot pass without reaching
        // its read.
        SimFixture::ExpectArmedFaultsFired();
        // Compares the outcome with the expected failure text, where null means the load must
        // succeed.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        // In the not-set rows that still load, the unset value keeps its preset: role=0 for the
        // backup role and an empty service.
        EXPECT_EQ(Target(rc), c.target);
    }
}

// Roles 0 and 1 are both logged as SYSDBA; only c_sysbackupRole is logged as SYSBACKUP.
TEST_F(DuplicateTargetTest, BackupRoleIsLoggedByName)
{
    const struct {
        int role;
        const char* name;
    } cases[] = {{0, "SYSDBA"}, {1, "SYSDBA"}, {c_sysbackupRole, "SYSBACKUP"}};
    for (const auto& c : cases) {
        Reseed();
        sim::AppMgr().FindInstance(c_instanceId)->Set("oracleBackupRole", std::to_string(c.role));
        MakeDuplicate();
        unsigned long id = 0;
        ASSERT_FALSE(Load(id).IsError());
        EXPECT_TRUE(Sim().HasLog(std::string("Role = ") + c.name)) << c.role;
    }
}

// A destination held by the task is used without a by-name query. Otherwise client 3 is searched
// by instance name, then by an exact-case database name, and the first match in list order is
// taken.
TEST_F(DuplicateTargetTest, DuplicateInstanceLookup)
{
    struct {
        const char* name;
        const char* dupName;
        long taskDestId;                                    // -1: the task holds none
        std::vector<std::pair<long, std::string>> dbNames;  // more instances on client 3: id, database name
        long expectId;
        const char* failure;
        bool byNameAsked;
        bool detailsGiven;
    } cases[] = {
        {"destination given by the task", "DUP", 12, {}, 12, nullptr, false, true},
        {"task names the source itself",
         "DUP",
         c_instanceId,
         {},
         c_instanceId,
         "Duplicate restore instance is same as source instance.",
         false,
         true},
        {"found by instance name", "DUP", -1, {}, c_dupInstanceId, nullptr, true, true},
        {"found by database name, first in list order",
         "dupdb",
         -1,
         {{21, "other"}, {22, "dupdb"}, {23, "dupdb"}},
         22,
         nullptr,
         true,
         true},
        {"database name differs in letter case",
         "dupdb",
         -1,
         {{22, "DUPDB"}},
         0,
         "Duplicate restore instance is same as source instance.",
         true,
         false},
        {"no duplicate name", "", -1, {}, 0, "Duplicate DB name is empty.", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        Task().SetOption(c_jobId, c_optDuplicateName, c.dupName);
        // -1 leaves destInstanceId unset in the task.
        if (c.taskDestId >= 0)
            Task().SetId(c_jobId, "destInstanceId", c.taskDestId);
        for (const auto& extra : c.dbNames)
            sim::AppMgr()
                .AddInstance(extra.first, c_dstClientId, c_oracleAppType, "inst" + std::to_string(extra.first))
                .Set("databaseName", extra.second);
        RestoreContext& rc = MakeDuplicate();
        unsigned long id = 0;
        const TAVError err = Load(id);
        if (c.failure) {
            EXPECT_EQ(err.GetErrorStr(), c.failure);
        } else {
            EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        }
        // With an empty duplicate name no target record is made, so only rows with a name check
        // the id and the record.
        if (*c.dupName) {
            EXPECT_EQ(id, static_cast<unsigned long>(c.expectId));
            ASSERT_NE(rc.GetDupTargetProp(), nullptr);
            EXPECT_EQ(rc.GetDupTargetProp()->m_detailsGiven, c.detailsGiven);
            // Named once a target is taken, or when the record is reset for want of one.
            EXPECT_EQ(rc.GetDupTargetProp()->m_targetName, !c.failure || !c.detailsGiven ? c.dupName : "");
        } else {
            EXPECT_EQ(rc.GetDupTargetProp(), nullptr);
        }
        // The by-name query is made only when the task holds no destination and a duplicate name
        // is given.
        EXPECT_EQ(Sim().Count(call::InstanceByName::getInstanceId) != 0, c.byNameAsked);
    }
}

// GetInstanceIdFromDBName is called directly with id preset to 77, which shows that neither
// outcome writes the id.
TEST_F(DuplicateTargetTest, DatabaseNameLookupFailures)
{
    // A list that could not be read is raised: the caller must not take it for no match.
    struct {
        const char* name;
        bool listFails;
        const char* failure;
        bool reported;
    } cases[] = {
        {"list unreadable", true, "Error communicating with Varnhub to get instance details.", true},
        {"no match", false, " Not found any instance for nodb dbname and appType 22under client 3.", false},
    };
    for (const auto& c : cases) {
        Reseed();
        if (c.listFails)
            Sim().Fail(call::ClientApplicationList::getInstanceList);
        RestoreContext& rc = MakeDuplicate();
        // Any value the call might write would differ from 77, so the check after the call catches
        // a write.
        unsigned long id = 77;
        const TAVError err = rc.GetInstanceIdFromDBName(c_dstClientId, c_oracleAppType, "nodb", id);
        // The text is matched exactly, including the leading space and the missing space before
        // "under".
        EXPECT_EQ(err.GetErrorStr(), c.failure) << c.name;
        EXPECT_EQ(err.IsSetJPR(), c.reported) << c.name;
        EXPECT_EQ(id, 77u) << c.name;
    }
}

// orcl1 is only started and is passed over; orcl2 gives the target, and the instance-level connect
// user is never read. Data masking only adds a log line naming destination instance 9.
TEST_F(DuplicateTargetTest, RacSourceTakesTheFirstMountedOrOpenNode)
{
    MakeRacSource();
    Task().SetOption(c_jobId, c_optDataMasking, int64_t{1});
    RestoreContext& rc = MakeDuplicate();
    unsigned long id = 0;
    ASSERT_FALSE(Load(id).IsError());
    EXPECT_EQ(Target(rc), "name=DUP sid=orcl2 user=sys password=n2-secret service=orcl2svc role=2 given=1 wallet=0");
    EXPECT_TRUE(Sim().HasLog("Using RAC instance orcl2 as target forduplicate operation"));
    EXPECT_TRUE(Sim().HasLog("Duplicate with Data masking:set destination instance 9 name DUP"));
    EXPECT_EQ(Sim().Count(call::OracleInstance::getConnectUser), 0u);
    ExpectNoSecretLogged({"n1-secret", "n2-secret"});
}

// Which states serve is RacNodeStatus's table; here only that the first
// serving node is taken, a merely mounted one before an open one after it.
TEST_F(DuplicateTargetTest, RacSourceTakesTheFirstServingNode)
{
    // A mounted node ahead of a read-write one: the first serving node is taken even though a
    // later one is open.
    sim::AppMgr().FindClient(c_clientId)->rac = true;
    sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(Node("orcl1", c_nodeStarted, "sys", "pw"));
    sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(Node("orcl2", eRacInstMounted, "sys", "pw"));
    sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(Node("orcl3", c_nodeReadWrite, "sys", "pw"));
    RestoreContext& rc = MakeDuplicate();
    unsigned long id = 0;
    ASSERT_FALSE(Load(id).IsError());
    ASSERT_NE(rc.GetDupTargetProp(), nullptr);
    EXPECT_EQ(rc.GetDupTargetProp()->m_sid, "orcl2");
}

// RAC errors name the node (orcl1) where the single-instance messages do not; under wallet an
// empty user passes the user check, but an empty SID or password still fails.
TEST_F(DuplicateTargetTest, RacSourceFailures)
{
    struct {
        const char* name;
        std::vector<OracleRacInstanceInfo> nodes;
        bool wallet;
        bool listFails;
        const char* failure;
    } cases[] = {
        // clang-format off
        {"node list unreadable",
         {Node("orcl1", c_nodeReadWrite, "sys", "pw")},
         false, true,  "Unable to get node list for the RAC instance."},
        {"no node mounted or open",
         {Node("orcl1", c_nodeUnknown, "sys", "pw"), Node("orcl2", c_nodeShutdown, "sys", "pw"),
          Node("orcl3", c_nodeStarted, "sys", "pw")},
         false, false, " Not found valid RAC instance to do duplicate. Please make sure at least once instance is "
                       "OPEN/MOUNTED mode and resume the job."},
        {"node without user",
         {Node("orcl1", c_nodeReadWrite, "", "pw")},
         false, false, "Target instance User AND/OR SID is empty."},
        {"node without instance name",
         {Node("", c_nodeReadWrite, "sys", "pw")},
         true,  false, "Target instance User AND/OR SID is empty."},
        {"password deciphers to nothing under wallet",
         {Node("orcl1", c_nodeReadWrite, "", "")},
         true,  false, "Target instance Password decryption failed. Check target orcl1 password is not empty."},
        {"password does not decipher",
         {[] {
             // Starts from a valid node and then replaces the enciphered password with text that
             // cannot be deciphered.
             OracleRacInstanceInfo node = Node("orcl1", c_nodeReadWrite, "sys", "pw");
             node.m_connectPassword = "not a stored form";
             return node;
         }()},
         false, false, "Target instance orcl1 password decrypt failed."},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        sim::AppMgr().FindClient(c_clientId)->rac = true;
        sim::SimInstance& source = *sim::AppMgr().FindInstance(c_instanceId);
        source.Set("walletAuthentication", c.wallet ? "1" : "0");
        for (const OracleRacInstanceInfo& node : c.nodes)
            source.AddRacNode(node);
        // With the node list unreadable, the load fails before any node is judged.
        if (c.listFails)
            Sim().Fail(call::OracleRacInstance::getRacInstanceList);
        MakeDuplicate();
        unsigned long id = 0;
        const TAVError err = Load(id);
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        EXPECT_TRUE(err.IsSetJPR());
    }
}

// Runs the fault sweep for both source kinds; the first lambda rebuilds the records before each
// run, and the second reduces one load to an error text or to the target string plus id.
TEST_F(DuplicateTargetTest, EachPlatformCallFailingInTurn)
{
    for (bool rac : {false, true}) {
        SCOPED_TRACE(rac ? "RAC source" : "single-instance source");
        FaultSweep sweep(
            [&] {
                std::error_code ignored;
                // The error_code overload keeps a missing registry directory from throwing.
                std::filesystem::remove_all(RegistryRoot(), ignored);
                sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
                sim::AppMgr().AddInstance(c_instanceId, c_clientId, c_oracleAppType, "orcl");
                Seed();
                if (rac)
                    MakeRacSource();
            },
            [&] {
                RestoreContext& rc = MakeDuplicate();
                unsigned long id = 0;
                const TAVError err = Load(id);
                if (err.IsError())
                    return SweepOutcome::Failure(err.GetErrorStr());
                return SweepOutcome::Success(Target(rc) + " id=" + std::to_string(id));
            });
        // These two calls are tolerated by the sweep, each with its stated reason.
        sweep.Tolerate(call::EvRstTask::EvRstTask, "constructing the task object answers nothing")
            .Tolerate(call::EvRstTask::getIntOption, "data masking only adds a log line");
        sweep.Run();
    }
}

}  // namespace

}  // namespace orabasecontextduplicatetargettest
