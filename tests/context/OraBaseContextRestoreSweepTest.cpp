/*
 * Fault-sweep tests for the Oracle restore context. Each test pairs a setup lambda with an action
 * lambda. The setup writes registry values, app-manager records, archive files, index paths and
 * task options. The action builds a restore context, runs one restore-side step, and renders
 * either its error or its visible state as a string through Outcome. The FaultSweep runs the pair,
 * making each platform call fail in turn. Calls passed to Tolerate or TolerateLoss are the ones
 * whose failure is accepted, each with the reason it gives.
 */
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/ArchDataTypes.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/SimJobMetadata.h"
#include "sim/SimRedirectPaths.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"
#include "snap/KYSnapClientAPI.h"
#include "tav/ASMMirrorInfo.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/context/RestoreTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/TestOracleUser.h"

namespace orabasecontextrestoresweeptest {

using namespace taskopt::restore;
using namespace taskopt::snapshot;
using namespace taskopt::snapclone;
namespace tablerestore = taskopt::tablerestore;
namespace call = sim::call;

// Each platform call of the restore-side steps made to fail in turn.
namespace {

// Job-mode bit masks handed to MakeRestore; the snap-clone mask is the snapshot data-restore mask
// plus the clone flag, and the table mask swaps the snapshot flag for table restore.
const unsigned long long c_snapDataRestore = C::eJmRestore | C::eJmDataRestorePhase | C::eJmSnapshot;
const unsigned long long c_snapCloneRestore = c_snapDataRestore | C::eJmSnapClone;
const unsigned long long c_tableDataRestore = C::eJmRestore | C::eJmDataRestorePhase | C::eJmTableRestore;
// Written into the task as a string option, not as a number.
const int c_restorePointTime = 2000;
// Path-list id under which the table source paths are added to the task.
const int32_t c_tableSourcePaths = 1;
// Added as client qh1 in TableBrowse and named in the task as the table-restore mover client.
const uint64_t c_indexMoverClientId = 9;
// The same host string identifies the simulated index server in TableBrowse and is given to the
// context in SnapshotDetection.
const char* const c_indexMoverHost = "qh1*qh1.example.com*7010*7012";

// Shared reason text for every read tolerated through ToleratePresetReads.
const char* const c_presetRead = "an option that cannot be read keeps its preset, as an unset one does";

class RestoreSweepTest : public RestoreFixture {
protected:
    // The records every flow starts from: the source instance 7 on client 2.
    void Base()
    {
        // Passing an error_code keeps remove_all from throwing when the registry directory does
        // not exist yet.
        std::error_code ignored;
        // Each sweep run starts from an empty registry, so values written by an earlier run, such
        // as the object-store copy id, cannot leak into the next.
        std::filesystem::remove_all(RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sPasswordKey", "test-key");
        RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "N");
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    }

    // A failure carries the error text and a success carries the rendered state, so the sweep can
    // compare runs of either kind.
    static SweepOutcome Outcome(const TAVError& err, const std::string& state)
    {
        return err.IsError() ? SweepOutcome::Failure(err.GetErrorStr()) : SweepOutcome::Success(state);
    }

    // The restore task's reads that this flow makes and whose failure leaves
    // the caller's preset, as every read of the task does.
    static void ToleratePresetReads(FaultSweep& sweep, std::initializer_list<const sim::CallName*> reads)
    {
        // The task constructor is always tolerated; each listed read is then tolerated as a loss
        // that falls back to its preset.
        sweep.Tolerate(call::EvRstTask::EvRstTask, "constructing the task object answers nothing");
        for (const sim::CallName* read : reads)
            sweep.TolerateLoss(*read, c_presetRead);
    }

    // Prints the job mode in hex so the combined job-mode flags stay readable, and prints only the
    // size of the sync list.
    static std::string Snapshot(RestoreContext& rc)
    {
        std::ostringstream out;
        out << "found=" << rc.SnapRestoreFound() << " kind=" << rc.GetSnapshotKind() << " mode=" << std::hex
            << rc.GetJobMode() << std::dec << " copyPrec=" << rc.CopyPrec() << " jobs=";
        for (long long job : rc.SnapJobIds())
            out << job << ",";
        out << " sync=" << rc.GetArchFileListForSync().size();
        return out.str();
    }
};

// A snapshot job 50 with its metadata, and a log snapshot job 60 after it;
// then the same on a subclient that indexing version 2 serves, whose snapshot
// is an image copy on an NFS object store.
TEST_F(RestoreSweepTest, SnapshotDetection)
{
    // The whole sweep runs twice, once per indexing version, each with its own tolerations.
    for (const bool indexingV2 : {false, true}) {
        SCOPED_TRACE(indexingV2 ? "indexing version 2" : "indexing version 1");
        FaultSweep sweep(
            [&] {
                Base();
                // Job 50 gets two files, id 10 for data and id 11 for snapshot metadata, both in
                // storage policy 4 and copy 2.
                for (int32_t type : {archtype::c_data, archtype::c_snapMetadata}) {
                    sim::SimArchiveFile& f = AddFile(type == archtype::c_data ? 10 : 11, 50, type, 1000);
                    f.snapData = 1;
                    f.storagePolicyId = 4;
                    f.copyId = 2;
                }
                // The log file of job 60 is given a storage policy but no copy id.
                sim::SimArchiveFile& log = AddFile(20, 60, archtype::c_logs, 1500);
                log.snapData = 1;
                log.storagePolicyId = 4;
                Task().SetOption(c_jobId, c_optRestorePointKind, 1);
                Task().SetOption(c_jobId, c_optRestorePointTime, std::to_string(c_restorePointTime));
                Task().SetOption(c_jobId, c_optRestoreData, 1);
                // For indexing version 1 the setup stops here, so no image-copy metadata or
                // snapshot engine is recorded.
                if (!indexingV2)
                    return;
                sim::AppMgr().FindSubclient(c_subclientId)->indexingV2 = true;
                sim::JobMetadata().SetValue(50, "OracleImageCopy", 2, "RmanImageCopyTag", "TAG50");
                sim::Snapshots().SetEngine(50, KYSnapClientAPI::c_engineNfsObjectStore);
            },
            [&] {
                RestoreContext& rc = MakeRestore();
                // The mover host must be set before the check runs.
                rc.SetBkpIndexMangledQH(c_indexMoverHost);
                const TAVError err = rc.CheckForSnapRestore();
                std::string copy;
                // Reads back what the check stored under a registry key built from the job id, so
                // the outcome shows whether the copy was recorded.
                RegistryStore::Read("Quayhost", "OBJSTORE_RESTORE_COPYID_" + std::to_string(c_jobId), copy);
                return Outcome(err, Snapshot(rc) + " tag=" + rc.GetImageCopyTag() +
                                        " objectStore=" + std::to_string(rc.IsObjStoreSnapBackup()) + " copy=" + copy);
            });
        // An empty list leaves only the task constructor tolerated among the task calls.
        ToleratePresetReads(sweep, {});
        sweep
            .Tolerate(call::ArMgrClientAPI::getArchFileListForJob,
                      "the prepared-job check asks the archive files by time next, which decides alike")
            .Tolerate(call::CJobInfoMetadataReaderManager::CJobInfoMetadataReaderManager,
                      "making the metadata reader answers nothing; its reads are swept")
            .TolerateLoss(call::KYSnapClientAPI::getVolumeSnaps,
                          "a snapshot client that cannot be asked leaves the snapshot an ordinary one, logged, as "
                          "one that does not know the job does")
            .TolerateLoss(call::KYPlatformInfo::setNumber,
                          "the object-store engine is told its copy on a best effort: a failed write is logged");
        sweep.Run();
    }
}

// Reads the restore options, then the RMAN catalog properties, from one set of task options.
TEST_F(RestoreSweepTest, RestoreOptionsAndCatalog)
{
    FaultSweep sweep(
        [&] {
            Base();
            // Qualified, so the option comes from the restore namespace even though several option
            // namespaces are brought in.
            Task().SetOption(c_jobId, taskopt::restore::c_optCustomScript, 1);
            Task().SetOption(c_jobId, c_optCopyPrecedence, 3);
            Task().SetGroupOption(c_jobId, c_groupDatafileRestore, c_optDatafileRestore, false);
            Task().SetOption(c_jobId, c_optArchiveLog, 1);
            Task().SetOption(c_jobId, c_optArchiveLogText, "until sequence 9");
            Task().SetOption(c_jobId, c_optCatalogUser, "rman");
            // The password is stored enciphered; the outcome prints what the context holds after
            // loading it.
            Task().SetOption(c_jobId, c_optCatalogPassword, PasswordCodec::Encipher("cat-secret"));
            Task().SetOption(c_jobId, c_optCatalogService, "rcat");
        },
        [&] {
            RestoreContext& rc = MakeRestore();
            // The instance is supplied before fetching.
            rc.SetInstanceForTest(new OracleInstance(c_instanceId));
            TAVError err = rc.FetchRestoreOptions();
            // The catalog load runs only after a successful fetch, so a fetch failure is the error
            // reported.
            if (!err.IsError())
                err = rc.LoadRmanCatalogProp();
            const OracleProp_t& prop = *rc.GetOracleProp();
            std::ostringstream out;
            out << "custom=" << rc.IsCustomScript() << " copyPrec=" << rc.CopyPrec()
                << " datafile=" << rc.DatafileRestore() << " options=" << rc.GetOptions()
                << " archLog=" << prop.m_archLogRestoreText << " catalog=" << prop.m_catalogUser << "/"
                << prop.m_catalogPassword.str() << "@" << prop.m_catalogService
                << " noCatalog=" << rc.IsRmanNoCatalog();
            return Outcome(err, out.str());
        });
    ToleratePresetReads(sweep, {});
    sweep.Run();
}

// The rebalance file is read as the owner of the clone's home, which its
// server executable names.
TEST_F(RestoreSweepTest, SnapCloneParameters)
{
    FaultSweep sweep(
        [&] {
            Base();
            // An empty server executable under the clone's home, owned by the test Oracle user, so
            // its owner can be found.
            const std::string bin = TempDir() + "/home/bin";
            std::filesystem::create_directories(bin);
            std::ofstream(bin + "/oracle") << "";
            TestOracleUser::Give(bin + "/oracle", 0755);
            TestOracleUser::LetThrough(TempDir());
            // One mirror entry, DATA, serialized to XML and written as the rebalance file.
            Tav::ASMMirrorInfo mirror;
            mirror.setstring(1, 1, "DATA");
            std::string xml;
            mirror.serialize(xml, true);
            const std::string rebalance = TempDir() + "/rebalance.xml";
            std::ofstream(rebalance) << xml;
            // Mode 0600 lets only the owner read the file, so reading it as any other user fails.
            TestOracleUser::Give(rebalance, 0600);
            // The rebalance flag and its path are both set, so the loader reads the file.
            Task().SetBoolOption(c_jobId, c_optRebalanceGiven, true);
            Task().SetOption(c_jobId, c_optRebalancePath, rebalance);
            Task().SetOption(c_jobId, c_optSid, "clone1");
            Task().SetOption(c_jobId, c_optReservePeriod, 2);
            Task().SetOption(c_jobId, c_optOracleHome, TempDir() + "/home");
            Task().SetOption(c_jobId, c_optOsUser, "oracle");
            Task().SetOption(c_jobId, taskopt::snapclone::c_optStagingPath, "/stage");
        },
        [&] {
            // The snap-clone job mode selects clone parameter loading.
            RestoreContext& rc = MakeRestore(c_snapCloneRestore);
            const TAVError err = rc.LoadSnapCloneParameters();
            // The parameters are printed even after an error, so a partly filled set shows up in
            // the outcome.
            const CloneSnapParameters& p = rc.GetCloneSnapParameters();
            std::ostringstream out;
            out << "sid=" << p.m_sid << " reserve=" << p.m_reservePeriod << " home=" << p.m_oracleHome
                << " user=" << p.m_oraOSUser << " staging=" << p.m_stagingPath << " pfile=" << p.m_pfile
                << " instance=" << p.m_instanceId << " cleanup=" << p.m_forceCleanup << " redo=" << p.m_redoLogInfo
                << " rebalance=" << p.m_rebalanceFile << p.m_asmRebalance << " size=" << p.m_pgaSgaSize;
            return Outcome(err, out.str());
        });
    ToleratePresetReads(sweep, {});
    sweep.Run();
}

// Tables EMP and DEPT of SCOTT on USERS, which depends on TOOLS, through either
// indexing version.
TEST_F(RestoreSweepTest, TableBrowse)
{
    // Each indexing version gets its own index server and its own sweep.
    for (int version : {1, 2}) {
        SCOPED_TRACE("indexing version " + std::to_string(version));
        FaultSweep sweep(
            [&] {
                Base();
                InstanceRecord().Set("oracleVersion", "19.0.0.0").Set("oracleSid", "ORCL");
                sim::AppMgr().AddClient(c_indexMoverClientId, "qh1", "qh1.example.com");
                // The server answers for subclient "default", with 11 as its last subclient id.
                sim::SimIndexServer& server = sim::Index().AddServer(c_indexMoverClientId, c_indexMoverHost, version);
                server.lastSubclientId = 11;
                server.subclient = "default";
                // Two table views of SCOTT on USERS, and one tablespace dependency entry linking
                // USERS to TOOLS.
                sim::Index()
                    .AddPath("/TblView/ORCL/SCOTT/EMP/USERS")
                    .AddPath("/TblView/ORCL/SCOTT/DEPT/USERS")
                    .AddPath("/+TblSpaceDep+/ORCL/USERS/TOOLS");
                // The task names the tables by instance, schema and table, without a tablespace.
                for (const char* path : {"/ORCL/SCOTT/EMP", "/ORCL/SCOTT/DEPT"})
                    Task().AddPath(c_jobId, c_tableSourcePaths, path);
                Task().SetOption(c_jobId, tablerestore::c_optMoverClient, std::to_string(c_indexMoverClientId));
            },
            [&] {
                RestoreContext& rc = MakeRestore(c_tableDataRestore);
                rc.SetInstanceForTest(new OracleInstance(c_instanceId));
                // A fresh options object is given for the browse to fill.
                rc.SetTableRestoreOptions(new TableRestoreOptions());
                const TAVError err = rc.GetBrowsePath();
                std::ostringstream out;
                for (const TableInfo& info : rc.GetTableRestoreOptions()->m_tables)
                    out << info.m_userName << ":" << info.m_tableNames << " ";
                for (const std::string& space : rc.GetTableRestoreOptions()->m_tablespaces)
                    out << space << " ";
                // Each tablespace group of the dependency graph is printed in brackets.
                for (const std::string& group : rc.TablespaceGraph())
                    out << "[" << group << "]";
                return Outcome(err, out.str());
            });
        ToleratePresetReads(sweep, {});
        // The simulated index answers every path it holds, whatever the request names.
        sweep.Tolerate(call::EvRstTask::getFirstPath, "a path list that cannot be read is an empty one")
            .Tolerate(call::EvRstTask::setBackupSetId, "the backup set is handed back to the task, answer not needed")
            .Tolerate(call::EvRstTask::setSubclientId, "the subclient is handed back to the task, answer not needed")
            .Tolerate(call::CommandLineSubclient::getCommandLineAppId,
                      "the task holds its backup set, so the command-line subclient is not needed");
        // Runs the sweep for this indexing version before the loop moves to the next.
        sweep.Run();
    }
}

}  // namespace

}  // namespace orabasecontextrestoresweeptest
