#include "appmgr/KYAppType.h"
#include "context/ContextTestSupport.h"
#include "sim/Simulation.h"

namespace {

// The tuning values in the order the server is asked for them.
const std::vector<std::string> c_tuningNames = {
    "sRMANOPTPERFFIX",
    "sSKIPBACKUPBROWSE",
    "sUSERMANSENDCMD",
    "nORABLOCKSIZE",
    "sNOSBTLIBNAME",
    "sIGNORE_RMAN_WARNINGLIST",
    "sRacInstanceHostCheckEnable",
    "sSNAPRESTORE",
    "sRMANMAXOPENFILES",
    "sDISABLE_ORA_USE_NEWBROWSE",
    "nORATRACELEVEL",
    "sRMANFILESPERSET",
    "sOFFLINEINCREMENTALDCTMDBBACKUP",
    "sINCREMENTALDCTMDBBACKUP",
    "sIGNOREBKPDELETE",
    "sSKIPLOGPAHSECFBACKUP",
    "sORA_MERGE_INCREMENTAL_BACKUP_FORMAT",
    "sORA_CHECK_DATAFILESTATUS",
    "sORARESUMECOLDBACKUP",
    "sORADISABLE_SWITCH_DATAFILE",
    "IGNORE_IMPERSONATION",
    "sIGNORERMANWARNINGS",
    "sORA_MERGE_INCREMENTAL_DO_RECOVER_THEN_BACKUP",
    "sORA_MERGE_INCREMENTAL_TAG_VALUE",
    "sORA_MERGE_INCREMENTAL_DEBUG",
    "sORARUNBKPONDBROLE",
    "sUSE_BACKUPSET_TUNEPARAMS_FOR_INCR",
};

class RegKeySyncTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        // The fixture's switch "N" keeps this initialisation from copying anything.
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ASSERT_EQ(ctx->GetRegSectionName(), "OracleAgent");
        ASSERT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 0u);
    }

    std::string Switch()
    {
        std::string value;
        RegistryStore::Read("Varnhub", "sSyncOracleRegKeysFromVarnhub", value);
        return value;
    }

    bool ReadValue(const std::string& name, std::string& value)
    {
        return RegistryStore::Read("OracleAgent", name, value);
    }
};

TEST_F(RegKeySyncTest, SwitchDecidesWhetherTheServerIsAsked)
{
    struct {
        const char* value;  // null: absent
        bool asks;
    } cases[] = {{nullptr, true}, {"", true}, {"y", true}, {"Y", true}, {"N", false}, {"yes", false}};
    for (const auto& c : cases) {
        const size_t before = Sim().Count(call::TavBackup::fetchRegKeys);
        if (c.value)
            RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", c.value);
        else
            RegistryStore::Delete("Varnhub", "sSyncOracleRegKeysFromVarnhub");
        EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
        EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys) - before, c.asks ? 1u : 0u)
            << (c.value ? c.value : "(absent)");
        if (c.asks) {
            EXPECT_EQ(Switch(), "N");
            EXPECT_EQ(sim::AppMgr().TuningNamesAsked(), c_tuningNames);
        }
    }
}

TEST_F(RegKeySyncTest, WritesTheAnsweredValuesAndSkipsEntriesWithoutValue)
{
    RegistryStore::Delete("Varnhub", "sSyncOracleRegKeysFromVarnhub");
    sim::AppMgr().SetTuningValue("sRMANOPTPERFFIX", "first");
    sim::AppMgr().SetTuningValue("sUSE_BACKUPSET_TUNEPARAMS_FOR_INCR", "last");
    sim::AppMgr().SetTuningValue("sRMANFILESPERSET", "4");
    sim::AppMgr().SetTuningValue("sORARESUMECOLDBACKUP", "Y");
    sim::AppMgr().SetTuningNameOnly("nORATRACELEVEL");
    ASSERT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    std::string value;
    ASSERT_TRUE(ReadValue("sRMANFILESPERSET", value));
    EXPECT_EQ(value, "4");
    ASSERT_TRUE(ReadValue("sORARESUMECOLDBACKUP", value));
    EXPECT_EQ(value, "Y");
    EXPECT_FALSE(ReadValue("nORATRACELEVEL", value));
    ASSERT_TRUE(ReadValue("sRMANOPTPERFFIX", value));
    EXPECT_EQ(value, "first");
    ASSERT_TRUE(ReadValue("sUSE_BACKUPSET_TUNEPARAMS_FOR_INCR", value));
    EXPECT_EQ(value, "last");
    EXPECT_EQ(Switch(), "N");
    auto calls = Sim().CallsTo(call::TavBackup::fetchRegKeys);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"22", "1234"}));
}

TEST_F(RegKeySyncTest, EmptyAnswerStillClearsTheSwitch)
{
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "y");
    EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    EXPECT_EQ(Switch(), "N");
}

TEST_F(RegKeySyncTest, FailedFetchIsReportedAndLeavesTheSwitch)
{
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
    Sim().Fail(call::TavBackup::fetchRegKeys);
    TAVError err = ctx->SyncRegKeysFromVarnhubToClient();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Fetching registry keys from Varnhub failed.");
    EXPECT_TRUE(err.IsAlreadySent());
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
    EXPECT_EQ(Switch(), "Y");
}

TEST_F(RegKeySyncTest, WriteFailures)
{
    // The copy's writes are counted from 1: the values in answer order, then the switch.
    const struct {
        const char* name;
        int failingWrite;
        bool fails;
        const char* switchAfter;
        bool firstWritten;
        bool secondWritten;
        const char* line;
    } cases[] = {
        {"one value not written", 1, false, "N", false, true,
         "Error in creating registry key [sRMANOPTPERFFIX] value [first]"},
        {"switch not cleared", 3, true, "Y", true, true,
         "Registry keys synced,but error while setting [sSyncOracleRegKeysFromVarnhub] to [N]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        RegistryStore::Delete("OracleAgent", "sRMANOPTPERFFIX");
        RegistryStore::Delete("OracleAgent", "sRMANFILESPERSET");
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
        sim::AppMgr().SetTuningValue("sRMANOPTPERFFIX", "first");
        sim::AppMgr().SetTuningValue("sRMANFILESPERSET", "4");
        Sim().Fail(call::KYPlatformInfo::setString, c.failingWrite);
        TAVError err = ctx->SyncRegKeysFromVarnhubToClient();
        EXPECT_EQ(err.IsError(), c.fails);
        if (c.fails) {
            EXPECT_EQ(err.GetErrorStr(), "Updating Oracle registry keys from Varnhub to client failed.");
            EXPECT_TRUE(err.IsAlreadySent());
            EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
        }
        std::string value;
        EXPECT_EQ(ReadValue("sRMANOPTPERFFIX", value), c.firstWritten);
        EXPECT_EQ(ReadValue("sRMANFILESPERSET", value), c.secondWritten);
        EXPECT_EQ(Switch(), c.switchAfter);
        EXPECT_TRUE(Sim().HasLog(c.line));
        EXPECT_EQ(Sim().Count(call::KYPlatformInfo::setString), 3u);
    }
}

TEST_F(RegKeySyncTest, FailedFetchFailsFullInitialize)
{
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
    Sim().Fail(call::TavBackup::fetchRegKeys);
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    TAVError err = ctx->Initialize(eContextInitFull);
    ASSERT_TRUE(err.IsError());
    EXPECT_FALSE(ctx->IsInitialized());
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);
}

TEST_F(RegKeySyncTest, SapHanaNeverAsks)
{
    RegistryStore::Delete("Varnhub", "sSyncOracleRegKeysFromVarnhub");
    ctx->SetAppType(KY_APPTYPE_SAP_HANA);
    EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 0u);
    EXPECT_EQ(Switch(), "");
}

}  // namespace
