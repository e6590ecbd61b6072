#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "context/TableRestoreOptions.h"
#include "msg/TMMsg/OracleObjectRenameInfo.h"
#include "sim/CallNames.h"
#include "tests/context/RestoreLoadTestSupport.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/TestOracleUser.h"

// A PDB clone restores pluggable databases through an auxiliary instance and
// imports them into the destination instance: once the auxiliary instance is
// loaded, the destination's connection becomes the import target.
namespace {

const unsigned long long c_cloneRestoreMode = OraBaseContext::eJmRestore | OraBaseContext::eJmDataRestorePhase;

class PdbCloneTest : public RestoreLoadFixture {
protected:
    void SetUp() override
    {
        RestoreLoadFixture::SetUp();
        SeedClone();
    }

    // Two pluggable databases to clone, and a staging folder of the Oracle
    // user's for the auxiliary instance.
    void SeedClone()
    {
        ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
        m_cloneStaging = TempDir() + "/clone-staging";
        std::error_code ignored;
        std::filesystem::create_directories(m_cloneStaging, ignored);
        ASSERT_TRUE(TestOracleUser::Give(m_cloneStaging, 0750));
        InstanceRecord().Set("connectUser", "sys").Set("oracleVersion", "19.3.0.0");
        Task()
            .SetOption(c_jobId, c_optExtended, c_pdbClone)
            .SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, m_cloneStaging)
            .SetListOption(c_jobId, taskopt::restore::c_optPdbCloneList,
                           {ctxtest::PdbRenameXml(1, "PDB1", "PDB1_CL", "/u01/pdb1"),
                            ctxtest::PdbRenameXml(2, "PDB2", "PDB2_CL", "/u01/pdb2")});
    }

    // The restore context of the data phase, its destination instance loaded.
    void LoadedDestination()
    {
        MakeContext(c_cloneRestoreMode);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        ASSERT_TRUE(ctx->IsPDBClone());
        OracleProp_t& destination = *ctx->GetOracleProp();
        destination.m_dbName = "CDB2";
        destination.m_sid = "cdb2";
        destination.m_oraOSUser = TestOracleUser::Name();
        destination.m_oracleHome = "/u01/dest";
        destination.m_connectUser = "c##clone";
        destination.m_connectPassword = "pl4in";
        destination.m_connectService = "cdb2_svc";
    }

    // The import fields and the renames, as text (no password: only whether
    // the destination's is held).
    std::string Imported()
    {
        std::ostringstream out;
        const TableRestoreOptions* options = ctx->GetTableRestoreOptions();
        if (options)
            out << "import=" << options->m_importTarget << " " << options->m_impDbName << "/" << options->m_impSid
                << "/" << options->m_impOsUser << "/" << options->m_impConnectUser << "@"
                << options->m_impConnectService
                << " password=" << (options->m_impConnectPassword == "pl4in" ? "destination's" : "other")
                << " aux=" << options->m_auxSid;
        else
            out << "no table-restore options";
        out << " renames=";
        if (OracleRstRenameInfoListPtr list = ctx->GetRestoreRenameInfoListPtr())
            for (const OracleRstRenameInfo& entry : *list)
                out << "[" << entry.m_value << " " << entry.m_first << ">" << entry.m_second << " " << entry.m_third
                    << "]";
        return out.str();
    }

    std::string m_cloneStaging;
};

// The data phase's options read the renames, load the auxiliary instance and
// make the destination the import target, its password as it connects.
TEST_F(PdbCloneTest, DestinationBecomesTheImportTarget)
{
    LoadedDestination();
    const TAVError err = ctx->FetchRestoreOptions();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(Imported(), "import=2 CDB2/cdb2/" + TestOracleUser::Name() +
                              "/c##clone@cdb2_svc password=destination's aux=tsrst234 renames=[1 PDB1>PDB1_CL "
                              "/u01/pdb1][2 PDB2>PDB2_CL /u01/pdb2]");
    EXPECT_EQ(ctx->GetTableRestoreOptions()->m_importTarget, TableRestoreOptions::eImportToOther);
    EXPECT_FALSE(Sim().HasLog("Loading auxiliary instance details failed."));
}

// An auxiliary instance that cannot be loaded fails the clone with its own
// failure, already reported where it was built; the renames stay and no
// import target is written.
TEST_F(PdbCloneTest, AuxiliaryThatCannotBeLoadedLeavesNoImportTarget)
{
    struct Case {
        const char* name;
        std::string staging;
        const char* failure;  // the start of the auxiliary's failure
    };
    const Case cases[] = {
        {"no staging path", "", "Staging path"},
        {"a relative staging path", "relative/stage", "Staging path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task().SetOption(c_jobId, taskopt::tablerestore::c_optStagingPath, c.staging);
        LoadedDestination();
        // The auxiliary's own failure, on a context of its own.
        const TAVError aux = ctx->LoadAuxiliaryInstance();
        ASSERT_TRUE(aux.IsError());
        LoadedDestination();
        const TAVError err = ctx->FetchRestoreOptions();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(), aux.GetErrorStr());
        EXPECT_EQ(err.GetErrorStr().rfind(c.failure, 0), 0u) << err.GetErrorStr();
        EXPECT_TRUE(err.IsAlreadySent());
        bool logged = false;
        for (const sim::LogLine& line : Sim().Logs())
            logged |= line.kind == "Error" && line.tag == "OraBaseContext::PopulateRenameInfoDetails" &&
                      line.text == "Loading auxiliary instance details failed.";
        EXPECT_TRUE(logged);
        const std::string imported = Imported();
        EXPECT_EQ(imported.find("import=2"), std::string::npos) << imported;
        EXPECT_NE(imported.find("renames=[1 PDB1>PDB1_CL /u01/pdb1][2 PDB2>PDB2_CL /u01/pdb2]"), std::string::npos)
            << imported;
    }
}

// Each platform call of the clone's options made to fail in turn: a failure
// fails the clone, never one imported elsewhere or with renames missing.
TEST_F(PdbCloneTest, CloneOptionsSweep)
{
    FaultSweep sweep(
        [&] {
            std::error_code ignored;
            std::filesystem::remove_all(RegistryRoot(), ignored);
            SeedBase();
            SeedRestore();
            SeedClone();
            LoadedDestination();
        },
        [&] {
            const TAVError err = ctx->FetchRestoreOptions();
            if (err.IsError())
                return SweepOutcome::Failure(err.GetErrorStr());
            return SweepOutcome::Success(Imported());
        });
    EXPECT_GT(sweep.Run(), 0u);
}

}  // namespace
