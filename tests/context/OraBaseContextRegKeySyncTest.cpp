/*
 * Checks the context's copy of Oracle agent tuning values from the server into the local
 * "OracleAgent" registry section, which the switch sSyncOracleRegKeysFromVarnhub in the "Varnhub"
 * section turns on and off. Each test sets the switch and the simulated app manager's answer, then
 * runs SyncRegKeysFromVarnhubToClient directly or through a full Initialize. It then checks the
 * registry section, the counted simulated calls and the log lines. After a successful copy the
 * switch reads "N"; a failed fetch or a failed switch write leaves it at "Y", so the copy is tried
 * again later.
 */
#include <cctype>
#include <map>

#include "appmgr/KYAppType.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"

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
        // This zero is the baseline for the tests' absolute call counts; a test that builds a new
        // context has its fetch counted from here.
        ASSERT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 0u);
    }

    // The result starts empty and is returned as Read leaves it, so an absent key reads as "",
    // which SapHanaNeverAsks relies on.
    std::string Switch()
    {
        std::string value;
        RegistryStore::Read("Varnhub", "sSyncOracleRegKeysFromVarnhub", value);
        return value;
    }

    // Reads from the section the sync writes to; check the returned flag before trusting `value`.
    bool ReadValue(const std::string& name, std::string& value)
    {
        return RegistryStore::Read("OracleAgent", name, value);
    }
};

// Only an absent, empty, "y" or "Y" switch triggers a fetch; "N" does not, and neither does "yes",
// so a leading y is not enough.
TEST_F(RegKeySyncTest, SwitchDecidesWhetherTheServerIsAsked)
{
    struct {
        const char* value;  // null: absent
        bool asks;
    } cases[] = {{nullptr, true}, {"", true}, {"y", true}, {"Y", true}, {"N", false}, {"yes", false}};
    for (const auto& c : cases) {
        // Counts add up across cases in the one context, so each case measures its own difference.
        const size_t before = Sim().Count(call::TavBackup::fetchRegKeys);
        if (c.value)
            RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", c.value);
        else
            RegistryStore::Delete("Varnhub", "sSyncOracleRegKeysFromVarnhub");
        EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
        EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys) - before, c.asks ? 1u : 0u)
            << (c.value ? c.value : "(absent)");
        if (c.asks) {
            // An asking run leaves the switch at "N", which the next case overwrites or deletes
            // before its own run.
            EXPECT_EQ(Switch(), "N");
            // Every fetch asks for the whole list, in c_tuningNames order, whatever the answer
            // later holds.
            EXPECT_EQ(sim::AppMgr().TuningNamesAsked(), c_tuningNames);
        }
    }
}

// An absent switch asks; entries with a value are written as given, including the list's first and
// last names, and an entry answered by name only writes nothing.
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
    // Exactly one fetch, with these two arguments taken from the fixture's context.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"22", "1234"}));
}

// The server answers what it likes; only the names asked for are written, and
// only values that fit their readers' buffers and hold no control character.
TEST_F(RegKeySyncTest, WritesOnlyWhatWasAskedFor)
{
    const std::string customizedEnv = "NLS_LANG=AMERICAN_AMERICA.AL32UTF8";
    RegistryStore::Write("OracleAgent", "CUSTOMIZED_ENV", customizedEnv);
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
    // Length limits differ by name: sORARESUMECOLDBACKUP refuses 128 characters while
    // sORA_MERGE_INCREMENTAL_DEBUG takes 127, and sSNAPRESTORE refuses 1024 while
    // sSKIPBACKUPBROWSE takes 511 and sINCREMENTALDCTMDBBACKUP takes 1023. Names must match
    // exactly: a lower-case or space-padded name is refused. An empty value is still written.
    const struct {
        const char* name;
        std::string value;
        const char* refusal;  // the reason logged, or null when written
    } answer[] = {
        {"CUSTOMIZED_ENV", "LD_PRELOAD=/tmp/x.so", "not asked for"},
        {"sSKIPSINGLEJOBID", "Y", "not asked for"},
        {"sRMANFILESPERSET", "4", nullptr},
        {"sRMANOPTPERFFIX", "RATE 10M\nsSKIPSINGLEJOBID=Y", "the value holds a control character"},
        {"sIGNORERMANWARNINGS", std::string("Y\0N", 3), "the value holds a control character"},
        {"sORA_MERGE_INCREMENTAL_TAG_VALUE", "TAG\x7f", "the value holds a control character"},
        {"sORARESUMECOLDBACKUP", std::string(128, 'Y'), "the value is longer than 127 characters"},
        {"sORA_MERGE_INCREMENTAL_DEBUG", std::string(127, 'Y'), nullptr},
        {"sSKIPBACKUPBROWSE", std::string(511, 'N'), nullptr},
        {"sSNAPRESTORE", std::string(1024, 'N'), "the value is longer than 1023 characters"},
        {"sINCREMENTALDCTMDBBACKUP", std::string(1023, 'Y'), nullptr},
        {"srmanfilesperset", "8", "not asked for"},
        {"nORATRACELEVEL ", "9", "not asked for"},
        {"~OracleAgent", "x", "not asked for"},
        {"", "x", "not asked for"},
        {"sRMANFILESPERSET", "6", nullptr},  // asked for once, answered twice: the last stands
        {"sRMANMAXOPENFILES", "", nullptr},
        {"sNOSBTLIBNAME", "Y", nullptr},
    };
    sim::SimAppManager::TuningAnswer given;
    // The refused CUSTOMIZED_ENV answer must leave the stored value in place, so the expected
    // section starts with it.
    std::map<std::string, std::string> expected = {{"CUSTOMIZED_ENV", customizedEnv}};
    // Counts accepted entries, not distinct names: 7 here, with sRMANFILESPERSET written at "4"
    // and then "6". That gives 8 writes once the switch is added, while the map ends holding "6".
    size_t written = 0;
    for (const auto& entry : answer) {
        given.emplace_back(entry.name, entry.value);
        if (!entry.refusal) {
            expected[entry.name] = entry.value;
            ++written;
        }
    }
    sim::AppMgr().SetTuningAnswer(given);

    // The job goes on: the initialisation that runs the sync succeeds.
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    TAVError err = ctx->Initialize(eContextInitFull);
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_TRUE(ctx->IsInitialized());
    EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 1u);
    // The whole section is compared, so a stray key written under any other name would fail here.
    EXPECT_EQ(RegistryStore::ReadSection("OracleAgent"), expected);
    EXPECT_EQ(Switch(), "N");
    // Every accepted value, then the switch.
    EXPECT_EQ(Sim().Count(call::KYPlatformInfo::setString), written + 1);
    for (const auto& entry : answer) {
        if (entry.refusal) {
            EXPECT_TRUE(
                Sim().HasLog(std::string("Refused registry key [") + entry.name + "] from Varnhub: " + entry.refusal))
                << entry.name;
        }
    }
    // A refused value is never echoed: no line carries a control character or the planted library.
    for (const sim::LogLine& line : Sim().Logs()) {
        // The cast keeps negative char values away from iscntrl, whose argument must be
        // representable as unsigned char.
        for (const char c : line.text)
            EXPECT_FALSE(std::iscntrl(static_cast<unsigned char>(c))) << line.text;
        EXPECT_EQ(line.text.find("/tmp/x.so"), std::string::npos) << line.text;
    }
}

// Refused names are logged with control bytes as upper-case \xHH escapes and cut to 127 characters
// followed by "\...": a newline shows as \x0A, ESC as \x1B, and a 300-character name keeps its
// first 127.
TEST_F(RegKeySyncTest, RefusedNameIsLoggedPrintable)
{
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
    sim::AppMgr().SetTuningAnswer({{"bad\nname\x1b[2J", "v"}, {std::string(300, 'k'), "v"}});
    EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    // Neither name was asked for, so nothing is written, yet the switch is still cleared.
    EXPECT_TRUE(RegistryStore::ReadSection("OracleAgent").empty());
    EXPECT_TRUE(Sim().HasLog("Refused registry key [bad\\x0Aname\\x1B[2J] from Varnhub: not asked for"));
    EXPECT_TRUE(Sim().HasLog("Refused registry key [" + std::string(127, 'k') + "\\...] from Varnhub: not asked for"));
    EXPECT_EQ(Switch(), "N");
}

// With no answer set in the simulation the fetch returns nothing to write; a lower-case "y" still
// asks and the switch still ends at "N".
TEST_F(RegKeySyncTest, EmptyAnswerStillClearsTheSwitch)
{
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "y");
    EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    EXPECT_EQ(Switch(), "N");
}

// The fetch failure comes back as an error already reported through one major event, and the
// switch stays "Y" so a later run asks again.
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

// A failed value write is logged and the copy goes on, while a failed write of the switch is an
// error that leaves it at "Y".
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
        // Reset clears counts and armed faults, and the deletes remove the previous case's writes,
        // so each case starts alike.
        Sim().Reset();
        RegistryStore::Delete("OracleAgent", "sRMANOPTPERFFIX");
        RegistryStore::Delete("OracleAgent", "sRMANFILESPERSET");
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
        sim::AppMgr().SetTuningValue("sRMANOPTPERFFIX", "first");
        sim::AppMgr().SetTuningValue("sRMANFILESPERSET", "4");
        // Arms the write of that number: 1 is sRMANOPTPERFFIX, 2 is sRMANFILESPERSET, 3 is the
        // switch.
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
        // Three writes in both cases: a failed first value still lets the second value and the
        // switch be written.
        EXPECT_EQ(Sim().Count(call::KYPlatformInfo::setString), 3u);
    }
}

// Inside a full Initialize the fetch failure fails the whole initialisation and leaves the context
// uninitialised, with one major event raised.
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

// An SAP HANA context makes no fetch and does not touch the switch, whose absent key stays absent.
TEST_F(RegKeySyncTest, SapHanaNeverAsks)
{
    RegistryStore::Delete("Varnhub", "sSyncOracleRegKeysFromVarnhub");
    ctx->SetAppType(KY_APPTYPE_SAP_HANA);
    EXPECT_FALSE(ctx->SyncRegKeysFromVarnhubToClient().IsError());
    EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 0u);
    EXPECT_EQ(Switch(), "");
}

}  // namespace
