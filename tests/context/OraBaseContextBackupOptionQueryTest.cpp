/*
 * Checks each option read in a backup's preparation whose failed query must stop the job. Each row
 * first sets what the job needs to reach the read: its mode, subclient values, OracleAgent
 * registry values and app type. The row then arms the simulation to answer that one call and runs
 * a full Initialize. A not-set answer must let Initialize succeed and raise no major event. A
 * failed answer must end Initialize with the row's text, marked as already sent, with exactly one
 * major event that carries the same text.
 */
#include <map>
#include <string>

#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

// A backup in its data phase, where most of the sub-client option reads happen.
const unsigned long long c_data = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_logs = C::eJmBackup | C::eJmLogsPhase;
// The snapshot bit on top of a data phase is what makes the VSS, integrity check, image copy and
// copy interface reads happen.
const unsigned long long c_snap = c_data | C::eJmSnapshot;
// Expected first argument of the one MajorEvent that a failed read raises.
const char* const c_textEvent = "0x48000097";

// The backup's option reads whose failed query must stop the backup: the call
// that is made to fail (nth 0: every one), the failure's text, and what else
// the job needs for the read to happen at all.
struct QueryCase {
    const char* name;
    // The simulated call that is made to answer as not set or as failed.
    sim::CallName call;
    // Counts calls of `call` from 1, as the stream test arms Count(call) + 1 for the next one. A
    // row with 1 fails only the first call, so a shared getter such as getBoolOption names a
    // different option depending on which read that mode makes first. With disableSwitch set it is
    // the archive log destinations read; without it, the baseline read.
    int nth;
    const char* text;
    unsigned long long mode;
    // Values written to the fixture's subclient before the context is made. The light-out rows
    // need lightOutScript 1 and the image copy rows need snapImageCopy 1, or their reads never
    // happen.
    std::map<std::string, std::string> subclient;
    std::map<std::string, std::string> registry;  // section OracleAgent
    // Set both on the instance record and as the context's app type, so that the RAC row's
    // unique-name read is reached.
    KYAppType appType = KY_APPTYPE_ORACLE;
};

// clang-format off
const QueryCase c_queryCases[] = {
    {"control files", sim::call::OracleBackpack::getBackupControlFiles, 0,
     "Query of sub-client option [getBackupControlFiles] failed.", c_data, {}, {}},
    {"SP file", sim::call::OracleBackpack::GetBackupSPFile, 0,
     "Query of sub-client option [GetBackupSPFile] failed.", c_data, {}, {}},
    {"recovery area", sim::call::OracleBackpack::getProtectBkupRecoveryArea, 0,
     "Query of sub-client option [getProtectBkupRecoveryArea] failed.", c_data, {}, {}},
    {"disable log switch", sim::call::OracleBackpack::getDisableSwitch, 0,
     "Query of sub-client option [getDisableSwitch] failed.", c_data, {}, {}},
    {"validate", sim::call::OracleBackpack::GetValidate, 0,
     "Query of sub-client option [GetValidate] failed.", c_data, {}, {}},
    {"backup mode", sim::call::OracleBackpack::getBackupMode, 0,
     "Query of sub-client option [getBackupMode] failed.", c_data, {}, {}},
    {"table browse", sim::call::Subclient::getEnableTableBrowse, 0,
     "Query of sub-client option [getEnableTableBrowse] failed.", c_data, {}, {}},
    {"light-out script", sim::call::OracleBackpack::getLightOutScript, 0,
     "Query of sub-client option [getLightOutScript] failed.", c_data, {}, {}},
    {"light-out SQL connection", sim::call::OracleBackpack::getUseSQLConnect, 0,
     "Query of sub-client option [getUseSQLConnect] failed.", c_data, {{"lightOutScript", "1"}}, {}},
    {"light-out delay", sim::call::OracleBackpack::GetBackupLOSDelayMin, 0,
     "Query of sub-client option [GetBackupLOSDelayMin] failed.", c_data, {{"lightOutScript", "1"}}, {}},
    {"light-out warning", sim::call::OracleBackpack::GetBackupLOSWarning, 0,
     "Query of sub-client option [GetBackupLOSWarning] failed.", c_data, {{"lightOutScript", "1"}}, {}},
    {"start-up parameter file", sim::call::OracleBackpack::getStartupPFilePath, 0,
     "Query of sub-client option [getStartupPFilePath] failed.", c_data, {{"lightOutScript", "1"}}, {}},
    {"merge incrementals", sim::call::OracleBackpack::getMergeIncrementalsImageCopy, 0,
     "Query of sub-client option [getMergeIncrementalsImageCopy] failed.", c_data, {}, {}},
    {"instance backup setting", sim::call::OracleInstance::getBackupSetting, 0,
     "Query of instance property [getBackupSetting] failed.", c_data, {}, {}},
    {"custom script", sim::call::EvBkpTask::getIntOption, 1,
     "Query of backup option [custom script] failed.", c_data, {}, {}},
    {"command-line tool flag", sim::call::EvBkpTask::getBoolOptionByGroup, 1,
     "Query of backup option [command-line tool flag] failed.", c_data | C::eJmCommandTool, {}, {}},
    {"task script", sim::call::EvBkpTask::getStringOption, 1,
     "Query of backup option [task script] failed.", c_data | C::eJmCommandTool, {}, {}},
    {"logs to back up", sim::call::EvBkpTask::getInt64Option, 1,
     "Query of backup option [logs to back up] failed.", c_logs, {{"disableSwitch", "1"}}, {}},
    {"archive log destinations of the task", sim::call::EvBkpTask::getBoolOption, 1,
     "Query of backup option [use archive log destinations] failed.", c_logs, {{"disableSwitch", "1"}}, {}},
    {"archive log destinations of the sub-client", sim::call::OracleBackpack::getUseBackupArchiveLogDests, 0,
     "Query of sub-client option [getUseBackupArchiveLogDests] failed.", c_logs, {{"disableSwitch", "1"}}, {}},
    {"baseline job", sim::call::EvBkpTask::getBoolOption, 1,
     "Query of backup option [baseline job for synchronisation] failed.", c_logs, {}, {}},
    {"snapshot switch of a discovery", sim::call::Subclient::isSnapBackupEnabled, 0,
     "Query of sub-client option [isSnapBackupEnabled] failed.", c_data | C::eJmDiscover, {}, {}},
    {"VSS", sim::call::Subclient::isAllowVssForSnapbackup, 0,
     "Query of sub-client option [isAllowVssForSnapbackup] failed.", c_snap, {}, {}},
    {"integrity check", sim::call::OracleBackpack::getSqlIntegrityCheck, 0,
     "Query of sub-client option [getSqlIntegrityCheck] failed.", c_snap, {}, {}},
    {"image copy", sim::call::OracleBackpack::getSnapImageCopy, 0,
     "Query of sub-client option [getSnapImageCopy] failed.", c_snap, {}, {}},
    {"image copy folder", sim::call::OracleBackpack::getImageCopyDir, 0,
     "Query of sub-client option [getImageCopyDir] failed.", c_snap, {{"snapImageCopy", "1"}}, {}},
    {"image copy database name", sim::call::Instance::getInstanceName, 0,
     "Query of instance property [getInstanceName] failed.", c_snap, {{"snapImageCopy", "1"}}, {}},
    {"image copy unique name of a RAC database", sim::call::OracleInstance::getDBUniqueName, 0,
     "Query of instance property [getDBUniqueName] failed.", c_snap, {{"snapImageCopy", "1"}}, {},
     KY_APPTYPE_ORACLE_RAC},
    {"copy interface", sim::call::Subclient::getOraBackupCopyInterface, 0,
     "Query of sub-client option [getOraBackupCopyInterface] failed.", c_snap, {}, {}},
    {"standby role", sim::call::OracleInstance::getDatabaseRole, 0,
     "Query of instance property [getDatabaseRole] failed.", c_data, {},
     {{"nORA_RUN_DATA_BACKUP_ON_STANDBY", "1"}}},
    {"standby skip read-only", sim::call::OracleBackpack::getSkipReadOnly, 0,
     "Query of sub-client option [getSkipReadOnly] failed.", c_data, {},
     {{"nORA_RUN_DATA_BACKUP_ON_STANDBY", "1"}}},
};
// clang-format on

inline void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class BackupOptionQueryTest : public ContextFixture, public ::testing::WithParamInterface<QueryCase> {
protected:
    // Must run before MakeContext and Initialize, because Initialize reads these records. The
    // instance record's app type is written on every row so that it matches the app type the
    // context is given.
    void SetUpRecords()
    {
        InstanceRecord().appType = GetParam().appType;
        for (const auto& p : GetParam().subclient)
            Subclient().Set(p.first, p.second);
        for (const auto& value : GetParam().registry)
            RegistryStore::Write("OracleAgent", value.first, value.second);
    }
};

// Not set: the preset stands and the backup goes on.
TEST_P(BackupOptionQueryTest, OptionNotSetKeepsThePreset)
{
    SetUpRecords();
    // The armed call answers as a record that holds no value, so the preset must stand.
    Sim().Fail(GetParam().call, GetParam().nth, readanswer::c_notSet);
    MakeContext(GetParam().mode, GetParam().appType);
    const TAVError err = ctx->Initialize(eContextInitFull);
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    // At least once rather than exactly once: rows with nth 0 arm every call, and Initialize may
    // make the same read more than once.
    EXPECT_GE(Sim().Count(GetParam().call), 1u);
    // A not-set answer must raise no event at all.
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), 0u);
}

// Failed: a reported failure that names what could not be read, raised once.
TEST_P(BackupOptionQueryTest, FailedQueryIsAReportedFailureNamingTheOption)
{
    const QueryCase& c = GetParam();
    SetUpRecords();
    // With no answer given, the armed call fails, which must end Initialize.
    Sim().Fail(c.call, c.nth);
    MakeContext(c.mode, c.appType);
    const TAVError err = ctx->Initialize(eContextInitFull);
    EXPECT_GE(Sim().Count(c.call), 1u);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), c.text);
    // The event for this failure was already raised during Initialize, as the single MajorEvent
    // below shows.
    EXPECT_TRUE(err.IsAlreadySent());
    const auto raised = Sim().CallsTo(sim::call::EvEvent::MajorEvent);
    ASSERT_EQ(raised.size(), 1u);
    // Four arguments: the event id comes first and the failure text last; the two in between are
    // not checked.
    ASSERT_EQ(raised[0].args.size(), 4u);
    EXPECT_EQ(raised[0].args[0], c_textEvent);
    EXPECT_EQ(raised[0].args[3], c.text);
}

// One instance per row of c_queryCases for each of the two tests above.
INSTANTIATE_TEST_SUITE_P(Table, BackupOptionQueryTest, ::testing::ValuesIn(c_queryCases), CaseName());

}  // namespace
