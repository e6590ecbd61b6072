#include <fstream>
#include <functional>
#include <string>

#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tav/ASMMirrorInfo.h"
#include "tests/context/RestoreTestSupport.h"

namespace orabasecontextnulnametest {

using namespace taskopt::snapclone;

namespace {

const unsigned long long c_imageCopyBackup = C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot;
const unsigned long long c_snapCloneJob = C::eJmRestore | C::eJmDataRestorePhase | C::eJmSnapshot | C::eJmSnapClone;
const long c_racInstanceId = 9;
const long c_racSubclientId = 10;

// A NUL and what follows it, after a name that names a configured value.
std::string WithNul(const std::string& name) { return name + std::string("\0X", 2); }

class NulNameTest : public RestoreFixture {
protected:
    // A rebalance description the clone would take.
    std::string RebalanceFile()
    {
        Tav::ASMMirrorInfo mirror;
        mirror.setstring(1, 1, "DATA");
        std::string xml;
        EXPECT_EQ(mirror.serialize(xml, true), 0);
        const std::string path = TempDir() + "/rebalance.xml";
        std::ofstream(path) << xml;
        return path;
    }

    // What the clone took from the configuration: the rebalance description, or "".
    std::string CloneRebalance(const std::string& sid)
    {
        Task().SetOption(c_jobId, c_optSid, sid);
        Task().SetOption(c_jobId, c_optReservePeriod, 2);
        Task().SetOption(c_jobId, c_optOracleHome, TempDir() + "/home");
        Task().SetOption(c_jobId, c_optOsUser, "oracle");
        Task().SetOption(c_jobId, taskopt::snapclone::c_optStagingPath, "/stage");
        RestoreContext& rc = MakeRestore(c_snapCloneJob);
        const TAVError err = rc.LoadSnapCloneParameters();
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return rc.GetCloneSnapParameters().m_rebalanceFile ? rc.GetCloneSnapParameters().m_asmRebalance : "";
    }

    // The transport value an image-copy backup took from the configuration.
    std::string ImageCopyTransport(KYAppType appType, long subclientId)
    {
        MakeContext(c_imageCopyBackup, appType);
        ctx->SetSubclientId(subclientId);
        const TAVError err = ctx->Initialize(eContextInitFull);
        EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
        return std::to_string(ctx->GetImageCopyBkpForXport());
    }
};

// A configuration value named after a text of the server or the restore task:
// with a NUL inside, the name would reach the configuration cut at the NUL, as
// the name of the value that the part before it names. It names no value: the
// read finds nothing and the preset stands.
TEST_F(NulNameTest, AValueNameWithANulInsideReadsNoValue)
{
    struct Case {
        const char* name;
        const char* section;
        const char* valueName;                    // the value the part before the NUL names
        std::function<std::string()> configured;  // the value the site reads
        std::function<std::string()> run;         // what the site took
        std::string none;                         // what it takes without a value
    };
    const Case cases[] = {
        {"the rebalance file of a clone SID", "OracleAgent", "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_CLONE1",
         [this]() { return RebalanceFile(); }, [this]() { return CloneRebalance(WithNul("clone1")); }, ""},
        {"the image-copy transport of an instance name", "OracleAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL",
         []() { return "3"; },
         [this]() {
             InstanceRecord().name = WithNul("orcl");
             Subclient().Set("snapImageCopy", "1");
             return ImageCopyTransport(KY_APPTYPE_ORACLE, c_subclientId);
         },
         "0"},
        {"the image-copy transport of a RAC unique name", "OracleRacAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL_STBY",
         []() { return "3"; },
         [this]() {
             sim::AppMgr()
                 .AddInstance(c_racInstanceId, c_clientId, KY_APPTYPE_ORACLE_RAC, "orcl1")
                 .Set("dbUniqueName", WithNul("orcl_stby"));
             sim::AppMgr().AddSubclient(c_racSubclientId, c_racInstanceId).Set("snapImageCopy", "1");
             return ImageCopyTransport(KY_APPTYPE_ORACLE_RAC, c_racSubclientId);
         },
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        const std::string configured = c.configured();
        RegistryStore::Write(c.section, c.valueName, configured);
        EXPECT_EQ(c.run(), c.none);
        std::string after;
        ASSERT_TRUE(RegistryStore::Read(c.section, c.valueName, after));
        EXPECT_EQ(after, configured);
    }
}

}  // namespace

}  // namespace orabasecontextnulnametest
