/*
 * Tests how an OraBaseContext made for a restore loads its state during Initialize: the restore
 * task's identifiers, the destination client's names, registry settings, extended options,
 * snapshot detection and Mirrorlane synchronisation data. Each test seeds a simulation with task
 * values, registry entries, archive files, replications or armed faults, builds a context through
 * MakeContext or InitRestore, and then checks the context's getters, the returned error and the
 * calls the simulation recorded. Most loops call Reseed at the top of each case, so values and
 * faults seeded by an earlier case do not carry over. MirrorlaneTest adds a Mirrorlane seed to
 * every reseed, plus helpers that read the archive-manager query arguments and the synchronisation
 * list.
 */
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "common/TaskOptionIds.h"
#include "msg/JobManager/JobInfo.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimJobHistory.h"
#include "sim/SimMirrorlane.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreLoadTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextrestoreloadtest {

using namespace taskopt::mirrorlane;
using readanswer::c_failed;
using readanswer::c_notSet;

namespace {

// The option bit the Mirrorlane tests set before Initialize. A Mirrorlane restore clears it from
// the options, and any other restore keeps it.
const unsigned long c_restoreOptionFlag = OraBaseContext::eOptRestoreOption;
// Data types passed to AddLogFile. The baseline Mirrorlane query is expected to carry 4, the log
// type, as its data-type argument, while the incremental query carries 0.
const int32_t c_dataFileType = 1;
const int32_t c_logFileType = 4;

// Adds nothing to the fixture. It only gives these tests their own suite name.
class RestoreLoadTest : public RestoreLoadFixture {};

// A data-phase restore with the fixture's default seed. Source identifiers come from the task, the
// context holds both the source client object and the destination id, and no major event is
// raised.
TEST_F(RestoreLoadTest, LoadsSourceIdsAndDestinationNames)
{
    TAVError err = InitRestore(c_restore | c_dataPhase);
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_TRUE(ctx->IsInitialized());
    EXPECT_TRUE(ctx->RestoreObjectsLoaded());
    EXPECT_EQ(ctx->GetFendralId(), 1);
    EXPECT_EQ(ctx->GetSubclientId(), c_subclientId);
    EXPECT_EQ(ctx->GetClientId(), c_clientId);
    EXPECT_EQ(ctx->GetInstanceId(), c_instanceId);
    EXPECT_NE(ctx->GetOracleInstance(), nullptr);
    ASSERT_NE(ctx->ClientObject(), nullptr);
    uint64_t id = 0;
    // getClientId fills its out parameter. Matching c_clientId shows the client object is the
    // source client's, not the destination's.
    ctx->ClientObject()->getClientId(id);
    EXPECT_EQ(id, c_clientId);
    EXPECT_EQ(ctx->DstClientId(), static_cast<long>(c_dstClientId));
    // The client names are those of the destination.
    EXPECT_EQ(ctx->GetClientName(), "cl2");
    EXPECT_EQ(ctx->GetClientHostName(), "cl2.example.com");
    std::string mangled;
    // The expected mangled name comes from the same KYClient call on the destination, so the test
    // does not fix its text.
    KYClient(c_dstClientId).getNetworkHostnameMangled(mangled);
    EXPECT_EQ(ctx->GetClientHostNameMangled(), mangled);
    EXPECT_EQ(ctx->GetVHHostName(), "vh.example.com");
    EXPECT_FALSE(ctx->IsOpenReadOnly());
    EXPECT_FALSE(ctx->IsSyncRestore());
    EXPECT_FALSE(ctx->IsMirrorlaneRestore());
    // A successful load raises nothing. Every refused load in RefusedIdentities raises exactly one
    // major event.
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 0u);
    // No snapshot was marked found, so the snapshot bit of the job mode stays clear.
    EXPECT_FALSE(ctx->GetJobMode() & c_snapshot);
}

// The restore task's identifiers in their order, the type only while it is
// unknown, then the destination client's names and the Varnhub host name.
TEST_F(RestoreLoadTest, LoadingOrder)
{
    namespace Task = call::EvRstTask;
    namespace Client = call::KYClient;
    // Expected calls carry the job id or the destination id as their first argument, as text.
    const std::string job = std::to_string(c_jobId);
    const std::string destination = std::to_string(c_dstClientId);
    // Builds the expected sequence. With the Oracle type it has 10 calls. With type 0 it has 11,
    // because getSrcAppType comes right after getSrcFendralId.
    const auto order = [&](bool typeUnknown) {
        std::vector<sim::ExpectedCall> calls = {{Task::getSrcFendralId, job}};
        if (typeUnknown)
            calls.push_back({Task::getSrcAppType, job});
        const std::vector<sim::ExpectedCall> rest = {{Task::getSubclientId, job},
                                                     {Task::getSrcClientId, job},
                                                     {Task::getSrcInstanceId, job},
                                                     {Task::getDestClientId, job},
                                                     {Client::lookup, destination},
                                                     {Client::getClientName, destination},
                                                     {Client::getNetworkHostname, destination},
                                                     {Client::getNetworkHostnameMangled, destination},
                                                     {call::KYPI_PlatformBase::getVarnhubHostName}};
        // The remaining nine calls come after the optional type read in both cases.
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    };
    // Only calls whose names start with these prefixes are compared, so other calls made during
    // Initialize do not break the order.
    const sim::CallFilter loading{"EvRstTask::getSrc", "EvRstTask::getSubclientId", "EvRstTask::getDestClientId",
                                  "KYClient::", "KYPI_PlatformBase::"};
    // KYAppType(0) is the unknown type that makes the context ask the task.
    for (const KYAppType appType : {KY_APPTYPE_ORACLE, KYAppType(0)}) {
        SCOPED_TRACE(appType);
        // Each type starts from a fresh seed before its calls are checked.
        Reseed();
        MakeContext(c_restore | c_dataPhase, appType);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_TRUE(NextCallsAre(loading, order(appType == 0)));
    }
}

// The task says RAC. A context made with type 0 takes RAC from it, while the context InitRestore
// builds keeps Oracle, so the task is not asked when the type is known.
TEST_F(RestoreLoadTest, ApplicationTypeFromTheTaskOnlyWhenUnknown)
{
    Task().SetId(c_jobId, "srcAppType", KY_APPTYPE_ORACLE_RAC);
    MakeContext(c_restore | c_dataPhase, 0);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetAppType(), KY_APPTYPE_ORACLE_RAC);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    EXPECT_EQ(ctx->GetAppType(), KY_APPTYPE_ORACLE);
}

// Each identifier of the restore task, failed and not set. A failed read is
// reported naming the identifier; one not set keeps its preset, which the
// checks after it judge (a source or destination of 0 is refused).
TEST_F(RestoreLoadTest, EachTaskIdentifierFailedOrNotSet)
{
    namespace Read = call::EvRstTask;
    // Set to a value other than the preset, so a read answered "not set" can be told apart from
    // one that returned the task's value.
    const int64_t taskFendralId = 3;  // the context's preset is 1
    // One read armed to fail or to answer "not set". The expected result is either an error text
    // or, on success, a getter whose value must equal keptValue.
    struct Case {
        const char* name;
        const sim::CallName& call;
        long long answer;
        // Cases for the application type use 0 so that the type read actually happens; with a
        // known type it would never be made.
        KYAppType appType;    // as the factory leaves it; 0: the task tells
        const char* failure;  // null: loaded
        // Null wherever failure is set, because the loop stops before reading a kept value.
        long long (*kept)(OraBaseContext&);
        long long keptValue;
    };
    const auto fendral = [](OraBaseContext& c) -> long long { return c.GetFendralId(); };
    const auto type = [](OraBaseContext& c) -> long long { return c.GetAppType(); };
    const auto subclient = [](OraBaseContext& c) -> long long { return c.GetSubclientId(); };
    // clang-format off
    const Case cases[] = {
        {"source Fendral id failed",          Read::getSrcFendralId,  c_failed, KY_APPTYPE_ORACLE, "Query of restore task value [source Fendral id] failed.", nullptr, 0},
        {"source Fendral id not set",         Read::getSrcFendralId,  c_notSet, KY_APPTYPE_ORACLE, nullptr, fendral, 1},
        {"source application type failed",    Read::getSrcAppType,    c_failed, KYAppType(0),      "Query of restore task value [source application type] failed.", nullptr, 0},
        {"source application type not set",   Read::getSrcAppType,    c_notSet, KYAppType(0),      nullptr, type, 0},
        {"subclient id failed",               Read::getSubclientId,   c_failed, KY_APPTYPE_ORACLE, "Query of restore task value [subclient id] failed.", nullptr, 0},
        {"subclient id not set",              Read::getSubclientId,   c_notSet, KY_APPTYPE_ORACLE, nullptr, subclient, 0},
        {"source client id failed",           Read::getSrcClientId,   c_failed, KY_APPTYPE_ORACLE, "Query of restore task value [source client id] failed.", nullptr, 0},
        {"source client id not set",          Read::getSrcClientId,   c_notSet, KY_APPTYPE_ORACLE, "Got invalid source CLIENT ID from Task Manager.", nullptr, 0},
        {"source instance id failed",         Read::getSrcInstanceId, c_failed, KY_APPTYPE_ORACLE, "Query of restore task value [source instance id] failed.", nullptr, 0},
        {"source instance id not set",        Read::getSrcInstanceId, c_notSet, KY_APPTYPE_ORACLE, "Got Invalid InstanceId received from Varnhub.", nullptr, 0},
        {"destination client id failed",      Read::getDestClientId,  c_failed, KY_APPTYPE_ORACLE, "Query of restore task value [destination client id] failed.", nullptr, 0},
        {"destination client id not set",     Read::getDestClientId,  c_notSet, KY_APPTYPE_ORACLE, "Invalid destination clientId received from Varnhub.", nullptr, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        // Written after Reseed, so only the "source Fendral id not set" case is left with the
        // preset 1.
        Task().SetId(c_jobId, "srcFendralId", taskFendralId);
        // Arms the first call of the case's read to answer c_failed or c_notSet.
        Sim().Fail(c.call, 1, c.answer);
        MakeContext(c_restore | c_dataPhase, c.appType);
        const TAVError err = ctx->Initialize(eContextInitFull);
        // Makes sure the armed fault was reached, so a read that never happens cannot pass as "not
        // set".
        SimFixture::ExpectArmedFaultsFired();
        // Holds when the outcome matches the case: an error with the expected text, or no error
        // when failure is null.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            // A failed read also marks the error with JPR, which reports the reason to the job.
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        // Example: "source Fendral id not set" leaves GetFendralId at 1 even though the task holds
        // 3. Source client, instance and destination reads left at 0 are refused by later checks
        // instead.
        EXPECT_EQ(c.kept(*ctx), c.keptValue);
    }
}

// Each case changes one input and expects Initialize to fail with a fixed text, one major event,
// and a context that is neither initialised nor has its restore objects loaded.
TEST_F(RestoreLoadTest, RefusedIdentities)
{
    const struct {
        const char* name;
        const char* idKey;  // identifier of the task changed, null: none
        int64_t idValue;
        bool knownDestination;
        bool vhHost;
        const sim::CallName* failing;  // a call made to fail, or null
        const char* error;
    } cases[] = {
        {"no source client", "srcClientId", 0, true, true, nullptr, "Got invalid source CLIENT ID from Task Manager."},
        {"negative source instance", "srcInstanceId", -7, true, true, nullptr,
         "Got Invalid InstanceId received from Varnhub."},
        {"no destination client", "destClientId", 0, true, true, nullptr,
         "Invalid destination clientId received from Varnhub."},
        {"unknown destination client", nullptr, 0, false, true, nullptr, "client lookup failed ."},
        {"short name", nullptr, 0, true, true, &call::KYClient::getClientName, "client lookup failed for short name."},
        {"network host name", nullptr, 0, true, true, &call::KYClient::getNetworkHostname,
         "client lookup failed for network hostname."},
        {"mangled host name", nullptr, 0, true, true, &call::KYClient::getNetworkHostnameMangled,
         "client lookup failed for network mangled hostname."},
        {"no Varnhub host name", nullptr, 0, true, false, nullptr, "failed lookup Varnhub hostname."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        if (c.idKey)
            Task().SetId(c_jobId, c.idKey, c.idValue);
        if (!c.knownDestination)
            Task().SetId(c_jobId, "destClientId", 42);
        if (!c.vhHost)
            RegistryStore::Delete("Base", "sVarnhubHostName");
        if (c.failing)
            Sim().Fail(*c.failing);
        MakeContext(c_restore | c_dataPhase);
        // A known name set before Initialize, so the last block can show that a failed load did
        // not overwrite it.
        ctx->SetClientName("factory");
        TAVError err = ctx->Initialize(eContextInitFull);
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), c.error);
        EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);  // raised once, where it was built
        EXPECT_FALSE(ctx->IsInitialized());
        EXPECT_FALSE(ctx->RestoreObjectsLoaded());
    }
    // A missing destination client leaves the source objects made and the names alone.
    Reseed();
    // A destination of 0 is refused after the source client object and Oracle instance are made,
    // but before any destination name is read.
    Task().SetId(c_jobId, "destClientId", 0);
    MakeContext(c_restore | c_dataPhase);
    ctx->SetClientName("factory");
    ASSERT_TRUE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_NE(ctx->ClientObject(), nullptr);
    EXPECT_NE(ctx->GetOracleInstance(), nullptr);
    EXPECT_EQ(ctx->GetClientName(), "factory");
}

// "Yes" and "y" turn read-only on; "no", an empty value and a missing value leave it off.
TEST_F(RestoreLoadTest, OpenReadOnlySetting)
{
    const struct {
        const char* value;  // null: absent
        bool readOnly;
    } cases[] = {{"Yes", true}, {"y", true}, {"no", false}, {"", false}, {nullptr, false}};
    // There is no Reseed here, so each case writes or deletes the value itself to replace the
    // previous one.
    for (const auto& c : cases) {
        if (c.value)
            RegistryStore::Write("OracleAgent", "sOpenReadOnly", c.value);
        else
            RegistryStore::Delete("OracleAgent", "sOpenReadOnly");
        ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
        EXPECT_EQ(ctx->IsOpenReadOnly(), c.readOnly) << (c.value ? c.value : "(absent)");
    }
}

// A synchronisation restore needs all of these: a data phase without the control-file phase,
// restore-data not "1" (either "0" or unset), recover text starting with "1", and a last sync job
// in the registry.
TEST_F(RestoreLoadTest, SynchronisationRestore)
{
    const struct {
        const char* name;
        unsigned long long mode;
        const char* restoreData;  // null: not set
        const char* recover;
        bool syncJobInRegistry;
        bool sync;
    } cases[] = {
        {"data phase, recover, last job known", c_dataPhase, "0", "1", true, true},
        {"recover text with a tail", c_dataPhase, nullptr, "1 until time", true, true},
        {"no last job", c_dataPhase, "0", "1", false, false},
        {"restore-data asked", c_dataPhase, "1", "1", true, false},
        {"no recover", c_dataPhase, "0", "0", true, false},
        {"control-file phase", c_ctrlPhase | c_dataPhase, "0", "1", true, false},
    };
    // Each case differs from the first one in a single input, which alone decides whether sync is
    // off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        if (c.restoreData)
            Task().SetOption(c_jobId, c_optRestoreData, std::string(c.restoreData));
        Task().SetOption(c_jobId, c_optRecover, std::string(c.recover));
        if (c.syncJobInRegistry)
            RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_22", "4321");
        else
            RegistryStore::Delete("OracleAgent", "nSYNC_BACKUP_JOBID_22");
        // The mode is added to the restore flag, so the control-file case runs both phases.
        ASSERT_FALSE(InitRestore(c_restore | c.mode).IsError());
        EXPECT_EQ(ctx->IsSyncRestore(), c.sync);
        // The registry's 4321 is read only for a synchronisation restore; otherwise the job id
        // stays 0.
        EXPECT_EQ(ctx->GetLastSyncJobID(), c.sync ? 4321u : 0u);
    }
}

TEST_F(RestoreLoadTest, ExtendedOptions)
{
    // The extended option holding c_pdbClone turns IsPDBClone on.
    Task().SetOption(c_jobId, c_optExtended, c_pdbClone);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    EXPECT_TRUE(ctx->IsPDBClone());

    // Read once: a value already there is kept.
    Task().SetOption(c_jobId, c_optExtended, int64_t(0));
    // Counts the option reads made so far. After the task value changes to 0, a second check makes
    // no new read and keeps the clone flag.
    const size_t reads = Sim().Count(call::EvRstTask::getInt64Option);
    EXPECT_FALSE(ctx->CheckForOracleExtendedOptions().IsError());
    EXPECT_EQ(Sim().Count(call::EvRstTask::getInt64Option), reads);
    EXPECT_TRUE(ctx->IsPDBClone());

    // Unreadable: initialisation fails before the rest, and the job is told why.
    Reseed();
    Sim().Fail(call::EvRstTask::getInt64Option);
    // Read-only is set to "y" so that IsOpenReadOnly staying false shows the failure ended the
    // load before that setting was read.
    RegistryStore::Write("OracleAgent", "sOpenReadOnly", "y");
    TAVError err = InitRestore(c_restore | c_dataPhase);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Failed to retrieve extended option. Please check the logs.");
    EXPECT_TRUE(err.IsSetJPR());
    EXPECT_TRUE(Sim().HasLog("Failed to check for PDB Clone option"));
    // The failure raises exactly one major event.
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    EXPECT_FALSE(ctx->IsOpenReadOnly());
    EXPECT_FALSE(ctx->RestoreObjectsLoaded());
}

TEST_F(RestoreLoadTest, SnapshotChosenByDetectionMarksTheJob)
{
    MakeContext(c_restore | c_dataPhase);
    // Marks a snapshot as found. The first number of the pair becomes the snapshot job id, as the
    // check below it shows.
    ctx->SetSnapshotFound(true, {505, 404});
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_TRUE(ctx->GetJobMode() & c_snapshot);
    EXPECT_EQ(ctx->GetSnapJobId(), 505);

    // A basic initialisation never loads the restore side.
    MakeContext(c_restore | c_dataPhase);
    // Basic initialisation; the count below includes the earlier full load's single getSrcClientId
    // read.
    ASSERT_FALSE(ctx->Initialize(eContextInitBasic).IsError());
    EXPECT_EQ(Sim().Count(call::EvRstTask::getSrcClientId), 1u);  // the full one above only
    EXPECT_FALSE(ctx->RestoreObjectsLoaded());
}

// Finding no snapshot is only logged, and the restore reads its backup as
// usual; a query that failed ends initialisation, raised: the restore would
// not read what was chosen.
TEST_F(RestoreLoadTest, SnapshotDetectionFindingNothingOrFailing)
{
    // The archive query is armed with an answer: 1 is taken as "nothing matched" and only logged,
    // while -1 fails the load.
    const struct {
        const char* name;
        long long answer;
        const char* logged;
        bool fails;
    } cases[] = {
        {"nothing matched", 1, "Checking for snap restore did not succeed: No arch files found for given criteria",
         false},
        {"query failed", -1, "Checking for snap restore did not succeed: getArchFileListByTime failed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        RecoverOptions();  // restores data, so detection asks for the snapshot
        // Only the first archive query is armed, and the count below shows detection makes only
        // one.
        Sim().Fail(call::ArMgrClientAPI::getArchFileListByTime, 1, c.answer);
        TAVError err = InitRestore(c_restore | c_dataPhase);
        EXPECT_EQ(err.IsError(), c.fails) << err.GetErrorStr();
        EXPECT_EQ(err.IsSetJPR(), c.fails);
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListByTime), 1u);
        EXPECT_TRUE(Sim().HasLog(c.logged));
        // Restore objects are loaded only when detection did not fail, and the snapshot bit stays
        // clear in both cases.
        EXPECT_EQ(ctx->RestoreObjectsLoaded(), !c.fails);
        EXPECT_FALSE(ctx->GetJobMode() & c_snapshot);
    }
}

TEST_F(RestoreLoadTest, LoadingSweep)
{
    // The first lambda prepares each run and the second performs the load. It reports either the
    // error text or a line of loaded values, so the sweep can compare runs.
    FaultSweep sweep(
        [&] {
            Reseed();
            // Read-only is on so that the registry read shows up as 1 in the state line.
            RegistryStore::Write("OracleAgent", "sOpenReadOnly", "y");
        },
        [&] {
            TAVError err = InitRestore(c_restore | c_dataPhase);
            if (err.IsError())
                return SweepOutcome::Failure(err.GetErrorStr());
            std::ostringstream state;
            // The values are joined with spaces, so a change in any loaded value changes the
            // outcome text.
            state << ctx->GetFendralId() << " " << ctx->GetSubclientId() << " " << ctx->GetClientId() << " "
                  << ctx->GetInstanceId() << " " << ctx->DstClientId() << " " << ctx->GetClientName() << " "
                  << ctx->GetClientHostName() << " " << ctx->GetClientHostNameMangled() << " " << ctx->GetVHHostName()
                  << " " << ctx->IsOpenReadOnly() << " " << ctx->GetAppType();
            return SweepOutcome::Success(state.str());
        });
    // These two calls are exempted from the sweep, each with the reason it gives.
    sweep.Tolerate(call::EvRstTask::EvRstTask, "constructing the task object answers nothing");
    sweep.Tolerate(call::EvRstTask::getTaskId, "answers the job id when the task names none");
    // Run returns a count, which must be above zero.
    EXPECT_GT(sweep.Run(), 0u);
}

// A restore fixture whose task asks for a Mirrorlane standby synchronisation, with helpers to add
// archive files and inspect the resulting query and list.
class MirrorlaneTest : public RestoreLoadFixture {
protected:
    void SetUp() override
    {
        RestoreLoadFixture::SetUp();
        SeedMirrorlane();
    }
    // Hides the fixture's Reseed, so a reseed called from these tests also reapplies the
    // Mirrorlane seed.
    void Reseed()
    {
        RestoreLoadFixture::Reseed();
        SeedMirrorlane();
    }
    void SeedMirrorlane()
    {
        // Turns on the Mirrorlane and standby flags, sets baseline job 777, the destination
        // instance, copy precedence 2 and task id 55. The task id is what the replication lookup
        // is asked for.
        Task()
            .SetBoolOption(c_jobId, c_optMirrorlane, true)
            .SetBoolOption(c_jobId, c_optStandbySync, true)
            .SetOption(c_jobId, c_optBaselineJob, int64_t(777))
            .SetId(c_jobId, "destInstanceId", c_sameNameInstanceId)
            .SetId(c_jobId, "copyPrecedence", 2)
            .SetId(c_jobId, "taskId", 55);
        // The destination instance's last sync time. An incremental query uses it as its
        // from-time, "1700".
        sim::AppMgr().FindInstance(c_sameNameInstanceId)->Set("lastSyncTime", "1700");
    }
    // Adds a source archive file with the given name, time and data type, and the copy precedence
    // 2 that the seed gives the task.
    void AddLogFile(int64_t id, const std::string& name, int64_t time, int32_t dataType = c_logFileType)
    {
        sim::SimArchiveFile& file = ctxtest::AddSourceFile(id, id, dataType, time, 0);
        file.name = name;
        file.copyPrecedence = 2;
    }
    std::vector<std::string> SyncNames()
    {
        std::vector<std::string> names;
        for (const auto& file : ctx->GetArchFileListForSync())
            names.push_back(file.m_name);
        return names;
    }
    // The archive-manager query's arguments: application id, instance, application
    // type, client, data type, from time, copy precedence, query kind.
    std::vector<std::string> QueryArgs()
    {
        // Exactly one archive query is expected. With none, an empty list is returned so the
        // comparison fails instead of indexing into nothing.
        const auto calls = Sim().CallsTo(call::ArMgrClientAPI::getArchFileListByTime);
        EXPECT_EQ(calls.size(), 1u);
        if (calls.empty())
            return {};
        const auto& a = calls[0].args;
        // Argument 5 is skipped; the eight kept arguments match the order listed above.
        return {a[0], a[1], a[2], a[3], a[4], a[6], a[7], a[8]};
    }
};

TEST_F(MirrorlaneTest, NotAMirrorlaneRestore)
{
    // Overrides the seed's Mirrorlane flag after SetUp applied it.
    Task().SetBoolOption(c_jobId, c_optMirrorlane, false);
    MakeContext(c_restore | c_dataPhase);
    ctx->SetOptions(c_restoreOptionFlag);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_FALSE(ctx->IsMirrorlaneRestore());
    EXPECT_FALSE(ctx->IsStandBySync());
    EXPECT_EQ(ctx->GetBaseLineJobIDForSync(), 0);
    EXPECT_EQ(ctx->GetOptions(), c_restoreOptionFlag);
    EXPECT_FALSE(ctx->IsOpenReadOnly());
    // A restore that is not Mirrorlane makes no replication lookup and no archive query, and keeps
    // the option flag and read-only off.
    EXPECT_EQ(Sim().Count(call::MirrorlaneReplication::getSiteReplication), 0u);
    EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListByTime), 0u);
}

TEST_F(MirrorlaneTest, BaselineAndIncremental)
{
    const struct {
        const char* name;
        bool replicated;  // the server holds a replication record with a synchronised job
        bool incremental;
        std::vector<std::string> query;  // appId, instance, appType, client, data type, from, copy, kind
    } cases[] = {
        {"no replication record: baseline", false, false, {"5", "7", "22", "2", "4", "0", "2", "0"}},
        {"synchronised before: incremental", true, true, {"5", "7", "22", "2", "0", "1700", "2", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        if (c.replicated)
            sim::Mirrorlane().AddReplication(55, {3, 1650, 900});
        MakeContext(c_restore | c_dataPhase);
        ctx->SetOptions(c_restoreOptionFlag);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_TRUE(ctx->IsMirrorlaneRestore());
        EXPECT_TRUE(ctx->IsStandBySync());
        EXPECT_EQ(ctx->GetBaseLineJobIDForSync(), 777);
        EXPECT_TRUE(ctx->IsOpenReadOnly());
        // A Mirrorlane restore clears the restore option bit and turns read-only on.
        EXPECT_EQ(ctx->GetOptions() & c_restoreOptionFlag, 0u);
        EXPECT_EQ(ctx->IsMirrorlaneIncrementalRestore(), c.incremental);
        EXPECT_EQ(ctx->IsMirrorlaneBaselineRestore(), !c.incremental);
        // Example: incremental takes the instance's 1700 as last sync time and from-time, with
        // data type 0 and kind 2. Baseline queries data type 4 from 0 with kind 0.
        EXPECT_EQ(ctx->GetLastSyncJobTime(), c.incremental ? 1700u : 0u);
        EXPECT_EQ(ctx->GetReplicationId(), c.replicated ? 3u : 0u);
        EXPECT_EQ(QueryArgs(), c.query);
        const auto asked = Sim().CallsTo(call::MirrorlaneReplication::getSiteReplication);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].args[0], "55");  // the restore task's task id
    }
}

// Log files whose name is DBLOGBACKUP, in any letter case, stay out of the synchronisation list;
// the others keep their order.
TEST_F(MirrorlaneTest, SynchronisationListLeavesOscPiecesOut)
{
    AddLogFile(11, "arch_11", 100);
    AddLogFile(12, "DBLOGBACKUP", 110);
    AddLogFile(13, "dbLogBackup", 120);
    AddLogFile(14, "arch_14", 130);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"arch_11", "arch_14"}));
    EXPECT_EQ(ctx->CopyPrec(), 2);
    EXPECT_FALSE(Sim().HasLog("Can not find any archivefile"));

    // The task's application type 0: the context's own is asked for.
    Reseed();
    // The task's type is 0, so the query carries the context's own type, "22".
    Task().SetId(c_jobId, "srcAppType", 0);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    EXPECT_EQ(QueryArgs()[2], "22");
    // The files added before the reseed are not listed. The query's answer of 1 is logged as
    // nothing found.
    EXPECT_TRUE(SyncNames().empty());
    EXPECT_TRUE(Sim().HasLog(" no archFiles found for given criteria"));
    EXPECT_TRUE(Sim().HasLog("getArchFileListByTime returned 1 "));
}

// A synchronisation that could not read its state would apply other backups
// than the ones the standby lacks, or none and end as a success: each failed
// query ends the initialisation, raised and naming what was not read. A
// replication record the server does not hold stays a baseline restore, and
// a task value not set keeps its preset.
TEST_F(MirrorlaneTest, QueriesFailedEndTheInitialisationNotSetKeepPresets)
{
    // nth picks which call of that name gets the answer. The first getBoolOption is the Mirrorlane
    // flag, the second the standby flag, and the second getInt64Option is the baseline job.
    const struct {
        const char* name;
        const sim::CallName& call;
        int nth;
        long long answer;
        const char* failure;             // null: initialised
        std::vector<std::string> query;  // then: appId, instance, appType, client, data type, from, copy, kind
    } cases[] = {
        // clang-format off
        {"Mirrorlane flag",          call::EvRstTask::getBoolOption,       1, c_failed, "Query of restore option [Mirrorlane restore] failed.", {}},
        // Not set: no Mirrorlane restore, and no query of its files.
        {"Mirrorlane flag not set",  call::EvRstTask::getBoolOption,       1, c_notSet, nullptr, {}},
        {"standby flag",             call::EvRstTask::getBoolOption,       2, c_failed, "Query of restore option [standby synchronisation] failed.", {}},
        {"standby flag not set",     call::EvRstTask::getBoolOption,       2, c_notSet, nullptr, {"5", "7", "22", "2", "0", "1700", "2", "2"}},
        {"baseline job",             call::EvRstTask::getInt64Option,      2, c_failed, "Query of restore option [baseline job] failed.", {}},
        {"baseline job not set",     call::EvRstTask::getInt64Option,      2, c_notSet, nullptr, {"5", "7", "22", "2", "0", "1700", "2", "2"}},
        {"destination",              call::EvRstTask::getDestInstanceId,   1, c_failed, "Query of restore task value [destination instance id] failed.", {}},
        // No destination: no time of its last synchronisation, so a baseline restore.
        {"destination not set",      call::EvRstTask::getDestInstanceId,   1, c_notSet, nullptr, {"5", "7", "22", "2", "4", "0", "2", "0"}},
        {"last sync time",           call::Instance::getLastSyncTime,      1, c_failed, "Query of instance property [getLastSyncTime] failed.", {}},
        // A synchronised job but no time: the time stays 0, so a baseline restore.
        {"last sync time not set",   call::Instance::getLastSyncTime,      1, c_notSet, nullptr, {"5", "7", "22", "2", "4", "0", "2", "0"}},
        // A replication lookup finds a record or fails; no record is tested on its own.
        {"replication",              call::MirrorlaneReplication::getSiteReplication, 1, c_failed, "Query of Mirrorlane replication [last synchronised job] failed.", {}},
        {"copy precedence",          call::EvRstTask::getCopyPrecedence,   1, c_failed, "Query of restore task value [copy precedence] failed.", {}},
        {"copy precedence not set",  call::EvRstTask::getCopyPrecedence,   1, c_notSet, nullptr, {"5", "7", "22", "2", "0", "1700", "0", "2"}},
        {"source application type",  call::EvRstTask::getSrcAppType,       1, c_failed, "Query of restore task value [source application type] failed.", {}},
        // No type from the task: the job's own.
        {"source application type not set", call::EvRstTask::getSrcAppType, 1, c_notSet, nullptr, {"5", "7", "22", "2", "0", "1700", "2", "2"}},
        {"archive files",            call::ArMgrClientAPI::getArchFileListByTime, 1, 7, "getArchFileListByTime failed.", {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reseed();
        // With a replication record and one log file, an unarmed load would be an incremental
        // restore. The not-set cases show which inputs turn it into a baseline restore.
        sim::Mirrorlane().AddReplication(55, {3, 1650, 900});
        AddLogFile(11, "arch_11", 100);
        Sim().Fail(c.call, c.nth, c.answer);
        // Events raised so far. A failure must raise exactly one more.
        const size_t raised = Sim().Count(call::EvEvent::MajorEvent);
        TAVError err = InitRestore(c_restore | c_dataPhase);
        SimFixture::ExpectArmedFaultsFired();
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (!c.failure) {
            // Only the Mirrorlane flag "not set" case expects no query, because the restore is
            // then not a Mirrorlane one.
            if (c.query.empty()) {
                EXPECT_FALSE(ctx->IsMirrorlaneRestore());
                EXPECT_TRUE(Sim().CallsTo(call::ArMgrClientAPI::getArchFileListByTime).empty());
            } else {
                EXPECT_EQ(QueryArgs(), c.query);
            }
            continue;
        }
        EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), raised + 1);
        // A failed load leaves the synchronisation list empty.
        EXPECT_TRUE(SyncNames().empty());
    }
}

TEST_F(MirrorlaneTest, NoReplicationRecordIsABaseline)
{
    AddLogFile(11, "arch_11", 100);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    EXPECT_TRUE(ctx->IsMirrorlaneBaselineRestore());
    EXPECT_EQ(ctx->GetReplicationId(), 0u);
    EXPECT_EQ(SyncNames(), (std::vector<std::string>{"arch_11"}));
    // The log text, double space included, must match the message exactly.
    EXPECT_TRUE(Sim().HasLog("Failed to get site replication info  for task id 55"));
}

// A synchronisation restore that is also an incremental Mirrorlane restore:
// snapshot detection lists the data and log files, then the Mirrorlane query
// finds the same files again; the restore applies each once, in the order
// they were first found.
TEST_F(MirrorlaneTest, SynchronisationListHoldsEachArchiveFileOnce)
{
    // Combines an incremental Mirrorlane restore with a synchronisation restore: restore-data "0",
    // recover "1", and a last sync job in the registry.
    sim::Mirrorlane().AddReplication(55, {3, 1650, 900});
    Task().SetOption(c_jobId, RestoreLoadFixture::c_optRestoreData, std::string("0"));
    Task().SetOption(c_jobId, RestoreLoadFixture::c_optRecover, std::string("1"));
    RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_22", "4321");
    // A data file with no name at 1790, which snapshot detection can pick.
    AddLogFile(9, "", 1790, c_dataFileType);
    // The job manager knows the snapshot's job as a data backup.
    sim::JobHistory().AddJob(9, 1790, JobManager::JobInfo::c_flagDataBackup);
    AddLogFile(10, "arch_10", 1800);
    AddLogFile(11, "arch_11", 1810);
    AddLogFile(12, "arch_12", 1820);
    ASSERT_FALSE(InitRestore(c_restore | c_dataPhase).IsError());
    ASSERT_TRUE(ctx->IsSyncRestore());
    ASSERT_TRUE(ctx->IsMirrorlaneIncrementalRestore());
    // The Mirrorlane query did find every file again.
    const auto queries = Sim().CallsTo(call::ArMgrClientAPI::getArchFileListByTime);
    // Snapshot detection makes two archive queries and the Mirrorlane query a third. That last one
    // has 1700 in argument 6, its from-time.
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries.back().args[6], "1700");
    std::vector<int32_t> ids;
    for (const auto& file : ctx->GetArchFileListForSync())
        ids.push_back(file.m_archFileId);
    // Every file appears once, in the order first found, even though the Mirrorlane query returned
    // them again.
    EXPECT_EQ(ids, (std::vector<int32_t>{9, 10, 11, 12}));
}

// AddArchFileListForSync appends only the given files whose archive id and job id pair is not yet
// listed. It keeps their order and drops repeats inside the given list too.
TEST_F(MirrorlaneTest, AppendingKeepsOneEntryPerArchiveFileAndJob)
{
    typedef std::pair<int32_t, int32_t> Entry;  // archive-file id, job id
    // clang-format off
    const struct {
        const char* name;
        std::vector<Entry> listed;
        std::vector<Entry> added;
        std::vector<Entry> expected;
    } cases[] = {
        {"empty list", {}, {{10, 1}, {11, 1}}, {{10, 1}, {11, 1}}},
        {"all listed already", {{10, 1}, {11, 1}}, {{11, 1}, {10, 1}}, {{10, 1}, {11, 1}}},
        {"new ones go behind in their order", {{11, 1}}, {{12, 2}, {11, 1}, {10, 1}}, {{11, 1}, {12, 2}, {10, 1}}},
        {"same file of another job is another entry", {{10, 1}}, {{10, 2}}, {{10, 1}, {10, 2}}},
        {"same job, other file", {{10, 1}}, {{11, 1}}, {{10, 1}, {11, 1}}},
        {"twice in the given list", {}, {{10, 1}, {10, 1}}, {{10, 1}}},
    };
    // clang-format on
    const auto toList = [](const std::vector<Entry>& entries) {
        std::vector<ArchFileListByTimeElement_t> list;
        for (const Entry& e : entries) {
            ArchFileListByTimeElement_t file;
            file.m_archFileId = e.first;
            file.m_jobId = e.second;
            file.m_name = "arch_" + std::to_string(e.first);
            list.push_back(file);
        }
        return list;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only made, not initialised, so the list starts with just what the case sets.
        MakeContext(c_restore | c_dataPhase);
        // The getter returns the list itself, so assigning to it seeds the entries already listed.
        ctx->GetArchFileListForSync() = toList(c.listed);
        std::vector<ArchFileListByTimeElement_t> added = toList(c.added);
        ctx->AddArchFileListForSync(&added);
        std::vector<Entry> got;
        for (const auto& file : ctx->GetArchFileListForSync())
            got.emplace_back(file.m_archFileId, file.m_jobId);
        EXPECT_EQ(got, c.expected);
        // The given list keeps all its entries, repeats included; only the context's list is
        // deduplicated.
        EXPECT_EQ(added.size(), c.added.size());
    }
}

}  // namespace

}  // namespace orabasecontextrestoreloadtest
