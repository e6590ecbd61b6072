/*
 * Checks the context's plain records: the defaults of a new context and of its private record, and
 * getters that answer false or empty when no private record exists. It also covers text parsing of
 * the listener port, job-mode bit arithmetic and private setters, the bound on the job-manager
 * token, and the defaults of the restore option records. One fixture test runs initialise, prepare
 * and the nothing-to-do check to show that the token reaches no log line or recorded call.
 */
#include <utility>

#include "appmgr/KYAppType.h"
#include "tests/context/ContextTestSupport.h"

namespace {

TEST(OraBaseContextRecords, NewContextDefaults)
{
    TestContext ctx;
    EXPECT_EQ(ctx.GetRacInstanceId(), 1);
    EXPECT_TRUE(ctx.GetRestartMode());
    EXPECT_TRUE(ctx.IsRmanNoCatalog());
    EXPECT_EQ(ctx.GetOptions(), 0u);
    EXPECT_STREQ(ctx.GetClientCommandLine(), "");
    EXPECT_EQ(ctx.GetApplicationId(), nullptr);
    EXPECT_EQ(ctx.GetOracleProp(), nullptr);
    EXPECT_EQ(ctx.GetInstance(), nullptr);
    EXPECT_EQ(ctx.GetOracleInstance(), nullptr);
    EXPECT_EQ(ctx.GetOracleBackpack(), nullptr);
    EXPECT_EQ(ctx.GetDctmSubclient(), nullptr);
    EXPECT_FALSE(ctx.IsLightOutMutexHeld());
}

TEST(OraBaseContextRecords, StarredGettersWithoutPrivateRecord)
{
    TestContext ctx;
    EXPECT_FALSE(ctx.IsBlockLevelBackup());
    EXPECT_FALSE(ctx.IsVSAAppAwareBackup());
    EXPECT_FALSE(ctx.IsImageCopyBkp());
    EXPECT_FALSE(ctx.IsMirrorlaneRestore());
    EXPECT_EQ(ctx.GetLightOutArguments(), "");
    EXPECT_EQ(ctx.GetImageCopyDir(), "");
    EXPECT_EQ(ctx.GetImageCopyTag(), "");
    EXPECT_EQ(ctx.GetImageCopyDbContentXml(), "");
}

TEST(OraBaseContextRecords, PrivateRecordDefaultsAndSecondAllocation)
{
    TestContext ctx;
    ASSERT_TRUE(ctx.AllocateContextPrivate());
    OraBaseContextPrivate* first = ctx.GetContextPrivate();
    EXPECT_EQ(ctx.GetSnapshotCopyPrecToUse(), -1);
    EXPECT_EQ(ctx.GetListenerPort(), 1521);
    EXPECT_EQ(ctx.GetSubTaskId(), 0u);
    ctx.SetImageCopyTag("tag1");
    // A second allocation also succeeds but keeps the first record and what was set in it.
    EXPECT_TRUE(ctx.AllocateContextPrivate());
    EXPECT_EQ(ctx.GetContextPrivate(), first);
    EXPECT_EQ(ctx.GetImageCopyTag(), "tag1");
}

TEST(OraBaseContextRecords, ListenerPortText)
{
    TestContext ctx;
    ctx.AllocateContextPrivate();
    struct {
        const char* text;
        int port;
    } cases[] = {{"1522", 1522}, {"abc", 0}, {" 1523x", 1523}, {"", 0}, {nullptr, 0}, {"99999999999", 0}, {"-5", -5}};
    for (const auto& c : cases) {
        ctx.SetListenerPort(c.text);
        EXPECT_EQ(ctx.GetListenerPort(), c.port) << (c.text ? c.text : "(null)");
    }
}

TEST(OraBaseContextRecords, JobModeAndPrivateSetters)
{
    TestContext ctx;
    ctx.AllocateContextPrivate();
    ctx.SetJobMode(0xFF);
    // 0xFF with bits 0x24 cleared is 0xDB; adding 0x3 then changes nothing, since both bits are
    // already set.
    ctx.RemoveJobMode(0x24);
    EXPECT_EQ(ctx.GetJobMode(), 0xDBu);
    ctx.AddJobMode(0x3);
    EXPECT_EQ(ctx.GetJobMode(), 0xDBu);

    // With CDM off, the test expects an image-copy, block-level backup and the snapshot bit
    // present in the job mode.
    ctx.SetCDMBkp(false);
    EXPECT_FALSE(ctx.IsCDMBkp());
    EXPECT_TRUE(ctx.IsImageCopyBkp());
    EXPECT_TRUE(ctx.IsBlockLevelBackup());
    EXPECT_NE(ctx.GetJobMode() & C::eJmSnapshot, 0u);

    ctx.SetJobId(1);
    // With the second argument true the job id stays 1; with false the subtask id also becomes the
    // job id.
    ctx.SetSubTaskId(77, true);
    EXPECT_EQ(ctx.GetJobId(), 1);
    ctx.SetSubTaskId(77, false);
    EXPECT_EQ(ctx.GetSubTaskId(), 77u);
    EXPECT_EQ(ctx.GetJobId(), 77);

    EXPECT_FALSE(ctx.IsMirrorlaneBaselineRestore());
    // The flag alone gives a baseline restore; a non-zero last sync time makes it incremental
    // instead.
    ctx.SetMirrorlaneFlag(true);
    EXPECT_TRUE(ctx.IsMirrorlaneBaselineRestore());
    EXPECT_FALSE(ctx.IsMirrorlaneIncrementalRestore());
    ctx.SetLastSyncJobTime(5);
    EXPECT_FALSE(ctx.IsMirrorlaneBaselineRestore());
    EXPECT_TRUE(ctx.IsMirrorlaneIncrementalRestore());

    ctx.SetOSCDiskBackup();
    EXPECT_TRUE(ctx.GetOSCDiskBackup());
    ctx.SetAppType(KY_APPTYPE_ORACLE_RAC);
    EXPECT_TRUE(ctx.IsOracleAppType());
    ctx.SetAppType(KY_APPTYPE_SAP_ORACLE);
    EXPECT_FALSE(ctx.IsOracleAppType());
}

TEST(OraBaseContextRecords, TokenIsBounded)
{
    TestContext ctx;
    // 63 characters fit; 64 are refused, and the previously set token is cleared rather than kept.
    EXPECT_TRUE(ctx.SetJMToken(std::string(63, 't')));
    EXPECT_EQ(ctx.GetJMToken().size(), 63u);
    EXPECT_FALSE(ctx.SetJMToken(std::string(64, 't')));
    EXPECT_EQ(ctx.GetJMToken(), "");
}

// The token travels with the job record only: no log line or recorded call carries it.
TEST_F(ContextFixture, TokenIsNeverLogged)
{
    const std::string token = "jm-token-Q7x";
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_TRUE(ctx->SetJMToken(token));
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    bool goAhead = false;
    // goAhead's value is not checked; the call runs so that its logging is covered too.
    ASSERT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
    EXPECT_EQ(ctx->GetJMToken(), token);
    // A non-empty log keeps the search below from passing with nothing to search.
    ASSERT_FALSE(Sim().Logs().empty());
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
    for (const auto& call : Sim().Calls())
        EXPECT_EQ(call.ToString().find(token), std::string::npos) << call.ToString();
}

TEST(OraBaseContextRecords, RestoreRecordDefaults)
{
    TableRestoreOptions options;
    EXPECT_EQ(options.m_importTarget, 0);
    EXPECT_EQ(options.m_AdvImportOptions, 0u);
    EXPECT_TRUE(options.m_tables.empty());
    EXPECT_TRUE(options.m_tablespaces.empty());
    // The table-restore mode starts as "I " with its trailing space, and the staging path as an
    // empty C string.
    EXPECT_EQ(options.m_mode, "I ");
    EXPECT_TRUE(options.m_flag2);
    EXPECT_STREQ(options.m_stagingPath, "");

    DuplicateTargetProp_t target;
    EXPECT_TRUE(target.m_targetName.empty() && target.m_connectUser.empty() && target.m_connectPassword.empty() &&
                target.m_service.empty() && target.m_sid.empty());
    EXPECT_FALSE(target.m_detailsGiven);
    EXPECT_EQ(target.m_backupRole, 0);

    OracleRstRenameInfo entry;
    entry.m_value = 3;
    entry.m_first = "a";
    entry.m_second = "b";
    entry.m_third = "c";
    entry.m_list = {"x"};
    // Moving keeps every field, the list included.
    OracleRstRenameInfo moved(std::move(entry));
    EXPECT_EQ(moved.m_value, 3);
    EXPECT_EQ(moved.m_first + moved.m_second + moved.m_third, "abc");
    EXPECT_EQ(moved.m_list, std::vector<std::string>{"x"});
}

}  // namespace
