#include <string>

#include <gtest/gtest.h>

#include "common/CloneSnapParameters.h"
#include "common/DataPathOption.h"
#include "common/DataPathOption_p.h"
#include "common/GetArchFileListByTimeArgs_t.h"
#include "common/GetArchFileListForJobArgsFD_t.h"
#include "common/OracleProp_t.h"
#include "common/OracleRacInstanceInfo.h"

namespace {

std::vector<std::string*> AllTexts(OracleProp_t& p)
{
    return {&p.m_dbName,          &p.m_oracleHome,
            &p.m_connectUser,     &p.m_connectPassword,
            &p.m_connectService,  &p.m_sid,
            &p.m_oraOSUser,       &p.m_extra1,
            &p.m_extra2,          &p.m_tnsAdmin,
            &p.m_oraVersion,      &p.m_catalogUser,
            &p.m_catalogPassword, &p.m_catalogService,
            &p.m_pfilePath,       &p.m_archLogRestoreText,
            &p.m_lightOutParams,  &p.m_spare,
            &p.m_uniqueDbName,    &p.m_oraMode,
            &p.m_sbtLibName};
}

TEST(OraclePropTest, DefaultsResetAndCopy)
{
    OracleProp_t prop;
    for (std::string* text : AllTexts(prop)) {
        if (text != &prop.m_oraMode) {
            EXPECT_TRUE(text->empty());
        }
    }
    EXPECT_EQ(prop.m_oraMode, "UNKNOWN");
    EXPECT_TRUE(prop.m_archLogMode);

    int n = 0;
    for (std::string* text : AllTexts(prop))
        *text = "v" + std::to_string(n++);
    prop.m_archLogMode = false;
    OracleProp_t copy(prop);
    const std::vector<std::string*> source = AllTexts(prop);
    const std::vector<std::string*> copied = AllTexts(copy);
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_EQ(*copied[i], *source[i]) << "text " << i + 1;
    EXPECT_FALSE(copy.m_archLogMode);
    copy.m_sid = "changed";
    EXPECT_EQ(prop.m_sid, "v5");
    prop.m_archLogMode = true;

    prop.Reset();
    for (std::string* text : AllTexts(prop)) {
        if (text != &prop.m_oraMode) {
            EXPECT_TRUE(text->empty());
        }
    }
    EXPECT_EQ(prop.m_oraMode, "UNKNOWN");
    EXPECT_FALSE(prop.m_archLogMode);
}

TEST(SharedRecordsTest, Defaults)
{
    CloneSnapParameters clone;
    EXPECT_EQ(clone.m_reservePeriod + clone.m_forceCleanup + clone.m_instanceId + clone.m_spareInt + clone.m_pgaSgaSize,
              0);
    EXPECT_FALSE(clone.m_rebalanceFile);
    EXPECT_TRUE(clone.m_stagingPath.empty() && clone.m_sid.empty() && clone.m_asmRebalance.empty());

    DataPathOption path;
    EXPECT_FALSE(path.m_valid);
    EXPECT_EQ(path.m_value1 | path.m_value2 | path.m_value3 | path.m_value4 | path.m_value5 | path.m_value6, 0);
    EXPECT_EQ(path.m_storagePolicy + path.m_dataMover + path.m_library + path.m_drivePool + path.m_text1 + path.m_text2,
              "");
    DataPathOption_p own;
    EXPECT_FALSE(own.m_valid);
    EXPECT_EQ(own.m_value1 | own.m_value2 | own.m_value3 | own.m_value4 | own.m_value5 | own.m_value6, 0);
    EXPECT_EQ(own.m_storagePolicy + own.m_dataMover + own.m_library + own.m_drivePool + own.m_text1 + own.m_text2 +
                  own.m_mediaParamFile,
              "");

    GetArchFileListByTimeArgs_t byTime;
    EXPECT_EQ(byTime.m_value10, -1);
    EXPECT_EQ(byTime.m_value12, -1);
    EXPECT_EQ(byTime.m_appId | byTime.m_instanceId | byTime.m_appType | byTime.m_clientId | byTime.m_copyPrecedence |
                  byTime.m_queryKind | byTime.m_value1 | byTime.m_value3 | byTime.m_value13 | byTime.m_value15,
              0);
    EXPECT_EQ(byTime.m_beforeTime | byTime.m_fromTime, 0);

    GetArchFileListForJobArgsFD_t forJob;
    EXPECT_EQ(forJob.m_fendralId | forJob.m_jobId | forJob.m_value4, 0);
    EXPECT_TRUE(forJob.m_fileTypes.empty());
}

TEST(OracleRacInstanceInfoTest, CopiesAreIndependentAndSelfAssignmentKeepsAll)
{
    OracleRacInstanceInfo node;
    EXPECT_EQ(node.m_instanceId | node.m_clientId | node.m_status, 0u);
    node.m_instanceId = 7;
    node.m_clientId = 9;
    node.m_status = 95;
    node.m_instanceName = "orcl1";
    node.m_connectPassword = "stored";
    node.m_sbtLibName = std::string("lib\0tail", 8);

    OracleRacInstanceInfo copy(node);
    copy.m_instanceName = "orcl2";
    EXPECT_EQ(node.m_instanceName, "orcl1");
    EXPECT_EQ(copy.m_status, 95u);
    EXPECT_EQ(copy.m_connectPassword, "stored");
    EXPECT_EQ(copy.m_sbtLibName, "lib");  // texts are copied up to their first zero

    OracleRacInstanceInfo& same = node;
    node = same;
    EXPECT_EQ(node.m_instanceId, 7u);
    EXPECT_EQ(node.m_instanceName, "orcl1");
    EXPECT_EQ(node.m_sbtLibName.size(), 8u);
}

}  // namespace
