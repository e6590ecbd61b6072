#include <string>

#include <gmock/gmock.h>

#include "appmgr/KYAppType.h"
#include "index/IndexingV2.h"
#include "oracle/OraHelpers.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "support/RegistryFixture.h"

class OraHelpersTest : public RegistryFixture {};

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
    EXPECT_EQ(GetOraRunDataBackupOnStandby(), 0);
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nORA_RUN_DATA_BACKUP_ON_STANDBY", "1"));
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nORA_RUN_LOG_BACKUP_ON_PRIMARY", "0"));
    EXPECT_NE(GetOraRunDataBackupOnStandby(), 0);
    EXPECT_EQ(GetOraRunLogBackupOnPrimary(), 0);
    EXPECT_EQ(GetOraRunBackupOnStandby(), 0);
}

TEST_F(OraHelpersTest, SyncJobIdIsReadPerApplicationType)
{
    uint64_t jobId = 5;
    EXPECT_FALSE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE));
    EXPECT_EQ(jobId, 5u);
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_22", "9001"));
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "nSYNC_BACKUP_JOBID_80", "junk"));
    EXPECT_TRUE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE));
    EXPECT_EQ(jobId, 9001u);
    EXPECT_FALSE(GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE_RAC));
    EXPECT_EQ(jobId, 9001u);
}

TEST_F(OraHelpersTest, IndexingVersionComesFromTheSubclient)
{
    sim::AppMgr().AddInstance(7, 2, KY_APPTYPE_ORACLE, "ORCL");
    sim::AppMgr().AddSubclient(5, 7).indexingV2 = true;
    bool v2 = false;
    EXPECT_EQ(shouldUseIndexingV2(3, 5, v2), 0);
    EXPECT_TRUE(v2);
    v2 = false;
    EXPECT_NE(shouldUseIndexingV2(3, 6, v2), 0);
    Sim().Fail(call::shouldUseIndexingV2);
    EXPECT_NE(shouldUseIndexingV2(3, 5, v2), 0);
    EXPECT_FALSE(v2);
}
