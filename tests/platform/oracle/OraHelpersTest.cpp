#include <iterator>
#include <string>

#include <gmock/gmock.h>

#include "appmgr/KYAppType.h"
#include "index/IndexingV2.h"
#include "oracle/OraHelpers.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tests/support/RegistryFixture.h"

class OraHelpersTest : public RegistryFixture {};

// findTokenWithDelim returns the name's start only where it is a whole comma-separated element. In
// "ab,b" the "b" matches at 3, not at 1 inside "ab", and an empty name matches nowhere, not even
// between two commas.
TEST_F(OraHelpersTest, TokenMustBeAWholeElement)
{
    struct Case {
        const char* group;
        const char* name;
        size_t position;
    } cases[] = {
        {"a,b,c", "b", 2},
        {"a,b,c", "a", 0},
        {"a,b,c", "c", 4},
        {"ab,b", "b", 3},
        {"abc", "b", std::string::npos},
        {"a,bc", "b", std::string::npos},
        {"", "", std::string::npos},
        {"a,,b", "", std::string::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findTokenWithDelim(c.group, c.name), c.position) << c.group << " / " << c.name;
}

TEST_F(OraHelpersTest, StandbySwitchesComeFromTheOracleSection)
{
    // With nothing stored a switch reads as off.
    EXPECT_EQ(GetOraRunDataBackupOnStandby(), 0);
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nORA_RUN_DATA_BACKUP_ON_STANDBY", "1"));
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nORA_RUN_LOG_BACKUP_ON_PRIMARY", "0"));
    EXPECT_NE(GetOraRunDataBackupOnStandby(), 0);
    EXPECT_EQ(GetOraRunLogBackupOnPrimary(), 0);
    // The general standby switch is its own key, so setting the data-backup one does not turn it
    // on.
    EXPECT_EQ(GetOraRunBackupOnStandby(), 0);
}

TEST_F(OraHelpersTest, SyncJobIdIsReadPerApplicationType)
{
    // The preset 5 shows that a failed read leaves the id as it was.
    uint64_t jobId = 5;
    EXPECT_FALSE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE));
    EXPECT_EQ(jobId, 5u);
    // The ORACLE type reads the key ending in 22. The junk stored under 80 must not give the RAC
    // type an id, so its read fails and 9001 stays.
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_22", "9001"));
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_80", "junk"));
    EXPECT_TRUE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE));
    EXPECT_EQ(jobId, 9001u);
    EXPECT_FALSE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE_RAC));
    EXPECT_EQ(jobId, 9001u);
}

// A job id is the whole text a decimal number above 0: " -5" is not the job
// 2^64 - 5, "12x" not the job 12.
TEST_F(OraHelpersTest, SyncJobIdIsReadWhole)
{
    // Every refused text must leave this preset in place.
    const uint64_t c_preset = 5;
    const struct {
        const char* stored;
        bool read;
        uint64_t jobId;
    } cases[] = {
        {"18446744073709551615", true, UINT64_MAX},
        {"7", true, 7},
        {" -5", false, c_preset},
        {"-5", false, c_preset},
        {" 7", false, c_preset},
        {"7 ", false, c_preset},
        {"12x", false, c_preset},
        {"0", false, c_preset},
        {"18446744073709551616", false, c_preset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_22", c.stored));
        uint64_t jobId = c_preset;
        EXPECT_EQ(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE), c.read);
        EXPECT_EQ(jobId, c.jobId);
    }
}

// A switch is on for a whole number other than 0 or for "y"/"Y"; a text that
// only begins like a number is not one.
TEST_F(OraHelpersTest, SwitchesAreReadWhole)
{
    const struct {
        const char* stored;
        int on;
    } cases[] = {
        {"1", 1},
        {"-1", 1},
        {"2", 1},
        {"y", 1},
        {"Y", 1},
        {"0", 0},
        {"", 0},
        {"1x", 0},
        {" 1", 0},
        {"1 ", 0},
        {"yes", 0},
        {"n", 0},
        {"99999999999999999999", 0},
    };
    // The four getters pair by index with their key names below, and each getter runs against
    // every case.
    int (*const switches[])() = {GetOraRunBackupOnStandby, GetOraRunDataBackupOnPrimary, GetOraRunDataBackupOnStandby,
                                 GetOraRunLogBackupOnPrimary};
    const char* const names[] = {"nORA_RUN_BACKUP_ON_STANDBY", "nORA_RUN_DATA_BACKUP_ON_PRIMARY",
                                 "nORA_RUN_DATA_BACKUP_ON_STANDBY", "nORA_RUN_LOG_BACKUP_ON_PRIMARY"};
    for (size_t i = 0; i < std::size(switches); ++i) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(names[i]) + "=" + c.stored);
            ASSERT_TRUE(RegistryStore::Write("OracleAgent", names[i], c.stored));
            EXPECT_EQ(switches[i](), c.on);
        }
    }
}

TEST_F(OraHelpersTest, IndexingVersionComesFromTheSubclient)
{
    sim::AppMgr().AddInstance(7, 2, KY_APPTYPE_ORACLE, "ORCL");
    // Subclient 5 belongs to instance 7 and has indexing v2 set.
    sim::AppMgr().AddSubclient(5, 7).indexingV2 = true;
    bool v2 = false;
    // Zero means success, with v2 taken from the subclient.
    EXPECT_EQ(shouldUseIndexingV2(3, 5, v2), 0);
    EXPECT_TRUE(v2);
    v2 = false;
    // Subclient 6 was never added, so the call fails.
    EXPECT_NE(shouldUseIndexingV2(3, 6, v2), 0);
    // Makes the next call fail on purpose. v2 was reset to false before, and staying false shows a
    // failed call leaves it alone.
    Sim().Fail(call::shouldUseIndexingV2);
    EXPECT_NE(shouldUseIndexingV2(3, 5, v2), 0);
    EXPECT_FALSE(v2);
}
