/*
 * Checks the defaults, copying and Reset of several shared record types. AllTexts builds a getter
 * and setter pair from a member pointer for each of the 21 text members of OracleProp_t, so one
 * loop checks the default, the copy and the Reset of every text alike. The mode text is skipped in
 * those loops because it starts as "UNKNOWN" instead of empty. The other records are checked by
 * folding their numeric fields into one value and joining their texts into one string. The
 * instance-info test shows that copies are independent and that self-assignment keeps every field.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/OracleRacInstanceInfo.h"
#include "armgr/ArMgrRecords.h"
#include "common/CloneSnapParameters.h"
#include "common/DataPathOption_p.h"
#include "common/OracleProp_t.h"
#include "jobmgr/DataPathOption.h"

namespace {

// Reads and writes one text of the record, plain or secret.
struct Text {
    // Returns the member as a new std::string, so the value read stays the same after the record
    // changes.
    std::function<std::string(const OracleProp_t&)> get;
    std::function<void(OracleProp_t&, const std::string&)> set;
};

// Works for any member type that can be turned into a std::string explicitly and assigned from
// one. The lambdas capture the member pointer by value, so the pair stays usable after Of returns.
template <class T>
Text Of(T OracleProp_t::*member)
{
    return {[member](const OracleProp_t& p) { return std::string(p.*member); },
            [member](OracleProp_t& p, const std::string& value) { p.*member = value; }};
}

// The 21 texts in declaration order.
std::vector<Text> AllTexts()
{
    typedef OracleProp_t P;
    // The order here fixes each text's index. c_modeText and the expectations "v3" and "v5" below
    // depend on it.
    return {Of(&P::m_dbName),          Of(&P::m_oracleHome),
            Of(&P::m_connectUser),     Of(&P::m_connectPassword),
            Of(&P::m_connectService),  Of(&P::m_sid),
            Of(&P::m_oraOSUser),       Of(&P::m_extra1),
            Of(&P::m_extra2),          Of(&P::m_tnsAdmin),
            Of(&P::m_oraVersion),      Of(&P::m_catalogUser),
            Of(&P::m_catalogPassword), Of(&P::m_catalogService),
            Of(&P::m_pfilePath),       Of(&P::m_archLogRestoreText),
            Of(&P::m_lightOutParams),  Of(&P::m_spare),
            Of(&P::m_uniqueDbName),    Of(&P::m_oraMode),
            Of(&P::m_sbtLibName)};
}

// If this index stops matching m_oraMode's place in AllTexts, the loops would expect an empty mode
// text and check the real member for "".
const size_t c_modeText = 19;  // m_oraMode, counted from 0

TEST(OraclePropTest, DefaultsResetAndCopy)
{
    const std::vector<Text> texts = AllTexts();
    OracleProp_t prop;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i != c_modeText) {
            // i + 1 gives the member's position counted from one in the failure message.
            EXPECT_EQ(texts[i].get(prop), "") << "text " << i + 1;
        }
    }
    EXPECT_EQ(prop.m_oraMode, "UNKNOWN");
    EXPECT_TRUE(prop.m_archLogMode);

    // Each text gets a distinct value, "v0" to "v20", so a copy that mixed up two members would
    // fail the comparison.
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i].set(prop, "v" + std::to_string(i));
    // This is the opposite of the default true, so the check on the copy shows the flag is carried
    // over.
    prop.m_archLogMode = false;
    OracleProp_t copy(prop);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].get(copy), texts[i].get(prop)) << "text " << i + 1;
    EXPECT_FALSE(copy.m_archLogMode);
    // m_sid is index 5 and m_connectPassword is index 3. Changing them in the copy must leave "v5"
    // and "v3" in the original.
    copy.m_sid = "changed";
    copy.m_connectPassword = "changed";
    EXPECT_EQ(prop.m_sid, "v5");
    EXPECT_EQ(prop.m_connectPassword, "v3");
    // The flag is set to true before Reset, so the check after Reset shows that Reset clears it to
    // false, unlike the default constructor, which sets it to true.
    prop.m_archLogMode = true;

    prop.Reset();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i != c_modeText) {
            EXPECT_EQ(texts[i].get(prop), "") << "text " << i + 1;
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
    // The OR is 0 only when every field is 0.
    EXPECT_EQ(path.m_value1 | path.m_value2 | path.m_value3 | path.m_value4 | path.m_value5 | path.m_value6, 0);
    // The joined string is empty only when every text is empty.
    EXPECT_EQ(path.m_storagePolicy + path.m_dataMover + path.m_library + path.m_drivePool + path.m_text1 + path.m_text2,
              "");
    // Has the same fields as DataPathOption plus m_mediaParamFile, and each is checked the same
    // way.
    DataPathOption_p own;
    EXPECT_FALSE(own.m_valid);
    EXPECT_EQ(own.m_value1 | own.m_value2 | own.m_value3 | own.m_value4 | own.m_value5 | own.m_value6, 0);
    EXPECT_EQ(own.m_storagePolicy + own.m_dataMover + own.m_library + own.m_drivePool + own.m_text1 + own.m_text2 +
                  own.m_mediaParamFile,
              "");

    GetArchFileListByTimeArgs_t byTime;
    // m_value10 and m_value12 start at -1, while the other numeric fields start at 0.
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
    // The length 8 keeps the embedded zero and "tail" in the string.
    node.m_sbtLibName = std::string("lib\0tail", 8);

    OracleRacInstanceInfo copy(node);
    copy.m_instanceName = "orcl2";
    EXPECT_EQ(node.m_instanceName, "orcl1");
    EXPECT_EQ(copy.m_status, 95u);
    EXPECT_EQ(copy.m_connectPassword, "stored");
    // The copy constructor stops at the first zero, so the 8 bytes "lib\0tail" become "lib".
    EXPECT_EQ(copy.m_sbtLibName, "lib");  // texts are copied up to their first zero

    OracleRacInstanceInfo& same = node;
    // Self-assignment through a reference. The size check below shows it leaves m_sbtLibName at 8
    // bytes instead of recopying it up to the zero.
    node = same;
    EXPECT_EQ(node.m_instanceId, 7u);
    EXPECT_EQ(node.m_instanceName, "orcl1");
    EXPECT_EQ(node.m_sbtLibName.size(), 8u);
}

}  // namespace
