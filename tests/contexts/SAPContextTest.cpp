/*
 * Checks how the SAP contexts prepare themselves against the simulated application manager:
 * `SAPOracleContext` loads Oracle properties, then SAP folder and secure-store properties,
 * refusing empty folders and reporting failed reads, while `SAPHanaContext` answers success
 * everywhere without touching the simulation. Cases that alter the simulation reset it and reload
 * both scenarios so each starts from the same records. Errors are checked both by message and by
 * the number of entries in `Reported()`.
 */
#include <string>

#include <gtest/gtest.h>

#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "contexts/SAPHanaContext.h"
#include "contexts/SAPOracleContext.h"
#include "sim/SimAppManager.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

// Scenario ids: SAP Oracle instance 20 with subclient 21, and a SAP HANA subclient 31.
class SAPContextTest : public InstanceContextFixture {
protected:
    static constexpr long c_sapInstance = 20;
    static constexpr long c_sapSubclient = 21;
    static constexpr long c_hanaSubclient = 31;

    void SetUp() override
    {
        InstanceContextFixture::SetUp();
        Load(SapScenario());
    }
    // `Sim().Reset()` drops every record, so a case that resets must reload the base scenario
    // before the SAP one it builds on.
    void SetUpScenarioAgain()
    {
        Load(BaseScenario());
        Load(SapScenario());
    }

    // Dereferences without a check, so instance 20 must already be loaded.
    sim::SimInstance& SapRecord() { return *sim::AppMgr().FindInstance(c_sapInstance); }
    std::unique_ptr<SAPOracleContext> SapBackup()
    {
        return Initialized<SAPOracleContext>(c_dataBackup, KY_APPTYPE_SAP_ORACLE, c_sapSubclient);
    }
};

TEST_F(SAPContextTest, NewSapContextHoldsNothingYet)
{
    SAPOracleContext ctx;
    EXPECT_EQ(ctx.GetSapExeDir(), "");
    EXPECT_EQ(ctx.GetSapDataHome(), "");
    EXPECT_FALSE(ctx.IsUseSecureStore());
    EXPECT_EQ(ctx.GetBackupDeviceType(), -1);
}

TEST_F(SAPContextTest, BackupLoadsOracleAndSapProperties)
{
    auto ctx = SapBackup();
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "PRD");
    EXPECT_EQ(ctx->GetOracleProp()->m_oraOSUser, "oraprd");
    EXPECT_EQ(ctx->GetSapExeDir(), "/usr/sap/PRD/SYS/exe/run");
    EXPECT_EQ(ctx->GetSapDataHome(), "/oracle/PRD");
    EXPECT_TRUE(ctx->IsUseSecureStore());
    EXPECT_EQ(ctx->GetStreams(), 2);
    // The instance id reaches the SAP query as its first argument in text form.
    EXPECT_EQ(Sim().CallsTo(call::SAPInstance::getSAPExeDir).at(0).args.at(0), "20");
}

TEST_F(SAPContextTest, EmptySapDirectoryFailsAfterTheOracleProperties)
{
    // Blanking either folder must fail the same way. The secure-store flag is never queried, so
    // the folder check comes before that read.
    for (const char* empty : {"sapExeDir", "sapDataHome"}) {
        Sim().Reset();
        SetUpScenarioAgain();
        SapRecord().Set(empty, "");
        auto ctx = SapBackup();
        TAVError err = ctx->PrepareContext();
        ASSERT_TRUE(err.IsError()) << empty;
        EXPECT_EQ(err.GetErrorStr(), "Empty values in SAP instance properties.") << empty;
        EXPECT_EQ(Reported().size(), 1u) << empty;
        EXPECT_EQ(ctx->GetOracleProp()->m_sid, "PRD") << empty;  // loaded before the hook
        EXPECT_FALSE(ctx->IsUseSecureStore()) << empty;          // not read
        EXPECT_EQ(Sim().Count(call::SAPInstance::isUseSAPSecureStore), 0u) << empty;
    }
}

// Each SAP property read, failed and not set. A failed read is reported
// naming the property; a folder not set is empty and refused, a secure-store
// flag not set keeps its preset (none).
TEST_F(SAPContextTest, EachSapReadFailedOrNotSet)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    // `answer` is one of the `readanswer` outcomes. `failure` is the exact error text expected, or
    // null when preparation should succeed.
    struct Case {
        const sim::CallName& call;
        long long answer;
        const char* failure;  // null: prepared
    };
    // clang-format off
    const Case cases[] = {
        {call::SAPInstance::getSAPExeDir,        c_failed, "Query of instance property [getSAPExeDir] failed."},
        {call::SAPInstance::getSAPExeDir,        c_notSet, "Empty values in SAP instance properties."},
        {call::SAPInstance::getSAPDataHome,      c_failed, "Query of instance property [getSAPDataHome] failed."},
        {call::SAPInstance::getSAPDataHome,      c_notSet, "Empty values in SAP instance properties."},
        {call::SAPInstance::isUseSAPSecureStore, c_failed, "Query of instance property [isUseSAPSecureStore] failed."},
        {call::SAPInstance::isUseSAPSecureStore, c_notSet, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.str() + (c.answer == c_notSet ? " not set" : " failed"));
        Sim().Reset();
        SetUpScenarioAgain();
        auto ctx = SapBackup();
        // Armed after the context is made, so the fault hits a read made by `PrepareContext`, not
        // by `Initialized`.
        Sim().Fail(c.call, 0, c.answer);
        const TAVError err = ctx->PrepareContext();
        // Each armed fault must have fired. It is then cleared so it cannot carry into the next
        // case.
        SimFixture::ExpectArmedFaultsFired();
        Sim().ClearFaults();
        // The flag stays false in every case: a failed or unset read leaves its preset, and an
        // earlier failure stops before the read.
        EXPECT_FALSE(ctx->IsUseSecureStore());
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            EXPECT_EQ(Reported().size(), 1u);
            continue;
        }
        // With only the secure-store flag unset, preparation still completes and the folders are
        // loaded.
        EXPECT_EQ(ctx->GetSapExeDir(), "/usr/sap/PRD/SYS/exe/run");
    }
}

TEST_F(SAPContextTest, HookWithoutAnSapInstanceFails)
{
    auto ctx = SapBackup();
    OracleInstance plain(c_sapInstance);
    // A plain `OracleInstance` is refused like a null one, and each refusal adds its own report,
    // giving two.
    TAVError err = ctx->LoadInstPropsForOracleDerivedAgents(&plain);
    EXPECT_EQ(err.GetErrorStr(), "Failed to get SAP instance properties.");
    EXPECT_EQ(ctx->LoadInstPropsForOracleDerivedAgents(nullptr).GetErrorStr(),
              "Failed to get SAP instance properties.");
    EXPECT_EQ(Reported().size(), 2u);
}

TEST_F(SAPContextTest, BackupDeviceType)
{
    struct Case {
        const char* device;  // null: not set
        int stored;
        bool fails;
    } cases[] = {{"0", 0, false}, {"3", 3, false}, {"-1", -1, true}, {nullptr, -1, true}};
    for (const Case& c : cases) {
        // Cases run in order on one subclient without a reset; each case sets or erases the
        // property itself, so none depends on the previous one.
        if (c.device)
            sim::AppMgr().FindSubclient(c_sapSubclient)->Set("backupDevice", c.device);
        else
            sim::AppMgr().FindSubclient(c_sapSubclient)->props.erase("backupDevice");
        auto ctx = SapBackup();
        TAVError err = ctx->SetBackupDeviceType();
        EXPECT_EQ(err.IsError(), c.fails) << (c.device ? c.device : "unset");
        if (c.fails) {
            EXPECT_EQ(err.GetErrorStr(), "Failed to get backup device type from Sub-client properties.");
        }
        EXPECT_EQ(ctx->GetBackupDeviceType(), c.stored);
    }
}

TEST_F(SAPContextTest, EveryRestorePhaseGoesAhead)
{
    // Restore contexts are only made, not initialized; both the control and the data phase must
    // let the job go ahead.
    for (unsigned long long phase : {C::eJmCtrlRestorePhase, C::eJmDataRestorePhase}) {
        auto ctx = Make<SAPOracleContext>(C::eJmRestore | phase, KY_APPTYPE_SAP_ORACLE, c_sapSubclient);
        bool goAhead = false;
        EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
        EXPECT_TRUE(goAhead);
    }
}

TEST_F(SAPContextTest, HanaAnswersSuccessWithoutTouchingTheJob)
{
    auto ctx = Initialized<SAPHanaContext>(c_dataBackup, KY_APPTYPE_SAP_HANA, c_hanaSubclient);
    ctx->SetStreams(5);
    // The call count is taken after initialization, so only the calls below are measured and there
    // must be none.
    const size_t callsBefore = Sim().Calls().size();
    EXPECT_FALSE(ctx->PrepareContext().IsError());
    int streams = 9;
    EXPECT_FALSE(ctx->GetTotalDataStreams(streams).IsError());
    EXPECT_FALSE(ctx->GetTotalLogStreams(streams).IsError());
    // The stream queries succeed but leave their out-parameter untouched, and the preset stream
    // count of 5 survives preparation.
    EXPECT_EQ(streams, 9);
    EXPECT_FALSE(ctx->GetRestoreStreams().IsError());
    EXPECT_FALSE(ctx->LoadInstance().IsError());
    EXPECT_FALSE(ctx->FetchBackupOptions().IsError());
    EXPECT_EQ(ctx->GetStreams(), 5);
    EXPECT_EQ(Sim().Calls().size(), callsBefore);
    EXPECT_EQ(ctx->GetObjectListToBrowse(), "");
    EXPECT_EQ(ctx->GetSPSVersion(), 0);
}

}  // namespace
