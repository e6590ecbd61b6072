#include <map>
#include <string>

#include "context/ContextTestSupport.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"

namespace {

const unsigned long long c_data = C::eJmBackup | C::eJmDataPhase;
const char* const c_textEvent = "0x48000097";

// The sub-client options whose failed query must stop the backup: the call
// that is made to fail, the option named in the failure, and what else the
// job needs for the read to happen at all.
struct QueryCase {
    const char* name;
    sim::CallName call;
    const char* option;
    std::map<std::string, std::string> subclient;
};

const QueryCase c_queryCases[] = {
    {"control files", sim::call::OracleBackpack::getBackupControlFiles, "getBackupControlFiles", {}},
    {"SP file", sim::call::OracleBackpack::GetBackupSPFile, "GetBackupSPFile", {}},
    {"disable log switch", sim::call::OracleBackpack::getDisableSwitch, "getDisableSwitch", {}},
    {"validate", sim::call::OracleBackpack::GetValidate, "GetValidate", {}},
    {"backup mode", sim::call::OracleBackpack::getBackupMode, "getBackupMode", {}},
    {"table browse", sim::call::Subclient::getEnableTableBrowse, "getEnableTableBrowse", {}},
    {"light-out script", sim::call::OracleBackpack::getLightOutScript, "getLightOutScript", {}},
    {"light-out SQL connection",
     sim::call::OracleBackpack::getUseSQLConnect,
     "getUseSQLConnect",
     {{"lightOutScript", "1"}}},
};

inline void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class BackupOptionQueryTest : public ContextFixture, public ::testing::WithParamInterface<QueryCase> {
protected:
    void SetUpSubclient()
    {
        for (const auto& p : GetParam().subclient)
            Subclient().Set(p.first, p.second);
    }
};

// Not set: the preset stands and the backup goes on.
TEST_P(BackupOptionQueryTest, OptionNotSetKeepsThePreset)
{
    SetUpSubclient();
    MakeContext(c_data);
    const TAVError err = ctx->Initialize(eContextInitFull);
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_GE(Sim().Count(GetParam().call), 1u);
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), 0u);
}

// Failed: a reported failure that names the option, raised once.
TEST_P(BackupOptionQueryTest, FailedQueryIsAReportedFailureNamingTheOption)
{
    const QueryCase& c = GetParam();
    SetUpSubclient();
    Sim().Fail(c.call);
    MakeContext(c_data);
    const TAVError err = ctx->Initialize(eContextInitFull);
    EXPECT_GE(Sim().Count(c.call), 1u);
    ASSERT_TRUE(err.IsError());
    const std::string text = std::string("Query of sub-client option [") + c.option + "] failed.";
    EXPECT_EQ(err.GetErrorStr(), text);
    EXPECT_TRUE(err.IsAlreadySent());
    const auto raised = Sim().CallsTo(sim::call::EvEvent::MajorEvent);
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(raised[0].args.size(), 4u);
    EXPECT_EQ(raised[0].args[0], c_textEvent);
    EXPECT_EQ(raised[0].args[3], text);
}

INSTANTIATE_TEST_SUITE_P(Table, BackupOptionQueryTest, ::testing::ValuesIn(c_queryCases), CaseName());

}  // namespace
