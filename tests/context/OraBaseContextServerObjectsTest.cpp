/*
 * Tests how the base context builds its AppMgr-side state: the instance object chosen by
 * application type, the client name and host name, and the loads run for backup, listing and
 * cross-check jobs. Each test makes a fresh context with MakeContext and may arm failures on
 * simulated AppMgr calls. It then checks the error text, whether the error was already sent, what
 * the context holds, and how many times given simulated calls were made.
 */
#include "appmgr/DocumentumInstance.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/SAPHANAInstance.h"
#include "appmgr/SAPInstance.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"

namespace {

TEST_F(ContextFixture, CreateInstanceObjectByApplicationType)
{
    // Oracle kinds keep the first object even when the id changes.
    MakeContext(C::eJmBackup, 80);
    // The id set before each create differs, yet the second create returns the same pointer.
    // Changing the id therefore does not rebuild this object.
    ctx->SetInstanceId(7);
    ctx->CreateInstanceObject();
    Instance* first = ctx->GetInstance();
    ASSERT_NE(ctx->GetOracleInstance(), nullptr);
    ctx->SetInstanceId(8);
    ctx->CreateInstanceObject();
    EXPECT_EQ(ctx->GetInstance(), first);

    // The other kinds get a new object on every call.
    struct {
        int appType;
        bool hana, sap, dctm;
    } cases[] = {{135, true, false, false}, {61, false, true, false}, {128, false, false, true}};
    // For each application type, each getter's null state must match its flag. A second create
    // must then return a different pointer than the first.
    for (const auto& c : cases) {
        MakeContext(C::eJmBackup, c.appType);
        ctx->CreateInstanceObject();
        Instance* made = ctx->GetInstance();
        EXPECT_EQ(ctx->GetHanaInstance() != nullptr, c.hana);
        EXPECT_EQ(ctx->GetSAPOracleInstance() != nullptr, c.sap);
        EXPECT_EQ(ctx->GetDctmInstance() != nullptr, c.dctm);
        // SAP for Oracle and a Documentum repository database are Oracle instances.
        EXPECT_EQ(ctx->GetOracleInstance() != nullptr, c.sap || c.dctm);
        ctx->CreateInstanceObject();
        EXPECT_NE(ctx->GetInstance(), made);
    }
}

TEST_F(ContextFixture, ResolveClientName)
{
    MakeContext(C::eJmBackup);
    ctx->SetClientName("given");
    ctx->SetClientHostName("given.host");
    EXPECT_FALSE(ctx->ResolveClientName().IsError());
    EXPECT_EQ(ctx->GetClientName(), "given");
    // Zero host-name lookups shows that a preset client name short-circuits the lookup.
    EXPECT_EQ(Sim().Count(call::GetHostName), 0u);

    MakeContext(C::eJmBackup);
    ctx->SetClientHostName("given.host");
    EXPECT_FALSE(ctx->ResolveClientName().IsError());
    // The name is filled from the simulated client, while the preset host name is left unchanged.
    EXPECT_EQ(ctx->GetClientName(), "cl1");
    EXPECT_EQ(ctx->GetClientHostName(), "given.host");

    MakeContext(C::eJmBackup);
    EXPECT_FALSE(ctx->ResolveClientName().IsError());
    // With neither value preset, the host name comes from the simulated client record.
    EXPECT_EQ(ctx->GetClientHostName(), "cl1.example.com");
}

TEST_F(ContextFixture, ResolveClientNameFailures)
{
    // With both the host-name call and the client lookup failing, the error is sent once as a
    // major event, yet the name stays cl1 and the context keeps its client object.
    Sim().Fail(call::GetHostName);
    Sim().Fail(call::KYClient::lookup);
    MakeContext(C::eJmBackup);
    TAVError err = ctx->ResolveClientName();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "client=cl1 lookup failed..");
    EXPECT_TRUE(err.IsAlreadySent());
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    EXPECT_EQ(ctx->GetClientName(), "cl1");
    EXPECT_NE(ctx->ClientObject(), nullptr);  // the client object stays with the context

    // Found by the client lookup, but the client has no host name.
    Sim().ClearFaults();
    // Only the host-name call fails now, so the lookup finds the client, but its cleared hostName
    // gives a distinct error text.
    Sim().Fail(call::GetHostName);
    sim::AppMgr().FindClient(c_clientId)->hostName.clear();
    MakeContext(C::eJmBackup);
    err = ctx->ResolveClientName();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "HostName for the client=cl1 could not be retrieved..");
}

TEST_F(ContextFixture, NoFocusClientNameIsAnEmptyName)
{
    // With the registry value removed, the context starts with an empty client name, and resolving
    // has nothing to look up.
    RegistryStore::Delete("Base", "sClientName");
    MakeContext(C::eJmBackup);
    TAVError err = ctx->ResolveClientName();
    EXPECT_TRUE(err.IsError());  // no client of an empty name
    EXPECT_EQ(ctx->GetClientName(), "");
}

TEST_F(ContextFixture, BackupLoadingFailures)
{
    struct {
        sim::CallName fault;
        const char* text;
    } cases[] = {
        {call::ApplicationId::getApplicationId, "error ApplicationId lookup."},
        {call::ApplicationId::getSubclient, "Error fetching sub-client properties from Varnhub."},
        {call::ApplicationId::getAppType, "Invalid APPTYPE received."},
        {call::ApplicationId::getInstance, " error fetching Instance lookup from Varnhub."},
        {call::Instance::getInstanceId, "error fetching Instance number from Varnhub."},
        {call::ApplicationId::getClient, "error fetching Client object from Varnhub."},
        {call::shouldUseIndexingV2, "Varnhub Query to determine whether IndexingV2 is enabled failed."},
    };
    for (const auto& c : cases) {
        // Faults are cleared at the top of each iteration, so exactly one AppMgr read fails per
        // row, and its own message is expected, already sent.
        Sim().ClearFaults();
        Sim().Fail(c.fault);
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        TAVError err = ctx->InitAppMgrForBackup();
        ASSERT_TRUE(err.IsError()) << c.fault;
        EXPECT_EQ(err.GetErrorStr(), c.text);
        EXPECT_TRUE(err.IsAlreadySent());
    }
}

TEST_F(ContextFixture, BackupLoadingKeepsWhatTheContextHolds)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    Instance* held = new OracleInstance(99);
    ctx->SetInstanceForTest(held);
    ctx->SetInstanceId(99);
    ctx->SetClientId(42);
    ctx->SetClientName("mine");
    // The context already holds an instance, an instance id, a client id and a name. The load
    // therefore queries neither instance nor client, leaves ClientObject null and logs that it
    // skipped the instance query.
    ASSERT_FALSE(ctx->InitAppMgrForBackup().IsError());
    EXPECT_EQ(ctx->GetInstance(), held);
    EXPECT_EQ(ctx->GetInstanceId(), 99);
    EXPECT_EQ(ctx->GetClientId(), 42u);
    EXPECT_EQ(ctx->ClientObject(), nullptr);
    EXPECT_EQ(ctx->GetClientName(), "mine");
    EXPECT_EQ(Sim().Count(call::ApplicationId::getInstance), 0u);
    EXPECT_EQ(Sim().Count(call::ApplicationId::getClient), 0u);
    EXPECT_TRUE(Sim().HasLog("Not querying AppMgr for Instance Object"));
}

TEST_F(ContextFixture, NonControllingRacBrowseLoadsNothing)
{
    MakeContext(C::eJmListing | C::eJmRacNonCtrlBrowse);
    // A listing for a non-controlling RAC browse succeeds before the first application-id query,
    // leaving no instance and no host name.
    ASSERT_FALSE(ctx->InitAppMgrForBackup().IsError());
    EXPECT_EQ(ctx->GetInstance(), nullptr);
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 0u);
    EXPECT_EQ(ctx->GetClientHostName(), "");
}

TEST_F(ContextFixture, DocumentumClientComesFromTheDatabaseClient)
{
    sim::AppMgr().AddClient(3, "dbhost", "db.example.com");
    // Instance 8 records dbClientId 3, so the backup's client id becomes 3, the database host's
    // client, rather than c_clientId.
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_DOCUMENTUM, "repo").Set("dbClientId", "3");
    sim::AppMgr().AddSubclient(6, 8);
    MakeContext(C::eJmBackup | C::eJmDataPhase, 128);
    ctx->SetSubclientId(6);
    ASSERT_FALSE(ctx->InitAppMgrForBackup().IsError());
    EXPECT_EQ(ctx->GetClientId(), 3u);

    // A dbClientId of 0 is refused with the ClientId error.
    sim::AppMgr().FindInstance(8)->Set("dbClientId", "0");
    MakeContext(C::eJmBackup | C::eJmDataPhase, 128);
    ctx->SetSubclientId(6);
    TAVError err = ctx->InitAppMgrForBackup();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), " error fetching ClientId from Varnhub.");
    EXPECT_NE(ctx->ClientObject(), nullptr);  // made on id 0 and kept

    // An instance object of another kind is a clear failure, not a crash.
    MakeContext(C::eJmBackup | C::eJmDataPhase, 128);
    ctx->SetSubclientId(6);
    // The held object is an Oracle instance while the subclient's instance is Documentum, so the
    // load stops with a named error.
    ctx->SetInstanceForTest(new OracleInstance(8));
    err = ctx->InitAppMgrForBackup();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Instance object of the job is not a Documentum instance.");
}

TEST_F(ContextFixture, CrossCheckLoadsInstanceAndClientNames)
{
    sim::AppMgr().FindClient(c_clientId)->SetVHHostName("vh.example.com");
    MakeContext(C::eJmCrossCheck);
    ctx->SetInstanceId(c_instanceId);
    ctx->SetClientId(c_clientId);
    // A full Initialize of a cross-check fills the Oracle instance, the client name, host name, VH
    // host name and mangled host name, and creates no backup task.
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_NE(ctx->GetOracleInstance(), nullptr);
    EXPECT_EQ(ctx->GetClientName(), "cl1");
    EXPECT_EQ(ctx->GetClientHostName(), "cl1.example.com");
    EXPECT_EQ(ctx->GetVHHostName(), "vh.example.com");
    EXPECT_FALSE(ctx->GetClientHostNameMangled().empty());
    EXPECT_EQ(ctx->GetBkpTask(), nullptr);
}

TEST_F(ContextFixture, CrossCheckFailsOnAFailedClientRead)
{
    // clang-format off
    const std::pair<sim::CallName, const char*> cases[] = {
        {sim::call::KYClient::getClientName,             "getClientName"},
        {sim::call::KYClient::getNetworkHostname,        "getNetworkHostname"},
        {sim::call::KYClient::getNetworkHostnameMangled, "getNetworkHostnameMangled"},
        {sim::call::KYClient::getVHHostName,             "getVHHostName"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        MakeContext(C::eJmCrossCheck);
        ctx->SetInstanceId(c_instanceId);
        ctx->SetClientId(c_clientId);
        // Each row fails one client read; an empty UnfiredFaults list proves the read was reached
        // before the error.
        Sim().Fail(c.first);
        const TAVError err = ctx->InitAppMgrForCrossCheckORCloneClean();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), std::string("Query of client property [") + c.second + "] failed.");
        EXPECT_TRUE(Sim().UnfiredFaults().empty());
        Sim().ClearFaults();
    }
}

TEST_F(ContextFixture, VarnhubHostNameIsCutAt1023)
{
    // The 1500-character registry value loads without error; only its stored length is cut.
    RegistryStore::Write("Base", "sVarnhubHostName", std::string(1500, 'v'));
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->InitAppMgrForBackup().IsError());
    EXPECT_EQ(ctx->GetVHHostName().size(), 1023u);
}

}  // namespace
