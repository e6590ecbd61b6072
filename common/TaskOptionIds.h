#pragma once

#include <cstdint>

// The ids under which the job manager keeps a job's task options: the backup
// task's and the restore task's reads name them. Each id stands here once; a
// flow takes the block it reads with `using namespace taskopt::<block>;`.
// The names in quotes are the ones the failure lines print.
namespace taskopt {

// What a backup task asks for.
namespace backup {

const uint32_t c_optTaskScript = 0x405d3654;       // command-tool jobs: the script text
const uint32_t c_optCustomScript = 0x7dbbb1a6;     // not 0: a custom script
const uint32_t c_optLogsToBackup = 0x7738e6af;     // unsigned 64-bit
const uint32_t c_optUseArchLogDests = 0x69d5934e;  // flag
const uint32_t c_optBaseLineForSync = 0x52d4a197;  // flag, logs phase: a baseline job for synchronisation
const uint32_t c_optStreamsData = 0x321a669a;      // RAC stream count of the data phase
const uint32_t c_optStreamsLogs = 0x7bc89f14;      // RAC stream count of the logs phase
// A boolean read by option group and number.
const int32_t c_groupCmdToolFlag = 5;
const int32_t c_optCmdToolFlag = 36;  // a flag option of a command-line tool job

}  // namespace backup

// What a restore task asks for, whatever the kind of restore.
namespace restore {

// What to bring back; several flows read the same choices.
const uint32_t c_optRestoreData = 0x5389e3b7;     // "ORACLEOPT_RESTORE_DATA"
const uint32_t c_optPartialRestore = 0x262c290e;  // "ORACLEOPT_PARTIAL_RESTORE"
const uint32_t c_optArchiveLog = 0x0c584ee3;      // "ORACLERSTOPTION_ARCHIVE_LOG"
const uint32_t c_optRecover = 0x08f4d943;         // "ORACLERSTOPTION_RECOVER"
const uint32_t c_optCtrlFile = 0x6da95434;
const uint32_t c_optSpFile = 0x4ecbc9da;
const uint32_t c_optRestoreOther = 0x0179dc89;
const uint32_t c_optRecoverByOracle = 0x152d549e;  // false: the restore runs through the file-system agent
const uint32_t c_optExtendedOptions = 0x4a493001;  // 64-bit; bit 0 a PDB clone
const uint32_t c_optDuplicate = 0x54ad82d6;        // 1: duplicate the database
const uint32_t c_optDataMasking = 0x31b1d284;
const uint32_t c_optNidForCrossMachine = 0x7399ef9a;  // "ORACLECROSSMACHINERSTOPTIONS_DO_NID_FOR_CROSS_MACHINE_RESTORE"

// How the restore runs.
const uint32_t c_optCustomScript = 0x254ed833;   // 1: a custom script
const uint32_t c_optRestoreOption = 0x33d4e9d3;  // flag; not true sets the context's option bit 0x8
const uint32_t c_optTaskScript = 0x3d166fb5;     // command-tool jobs: the script text
const uint32_t c_optCopyPrecedence = 0x3917d19c;
const uint32_t c_optCtrlFileText = 0x5ecd34e7;             // 1: the control-file phase takes c_optCtrlFileScript
const uint32_t c_optCtrlFileScript = 0x2f8f291d;           // text
const uint32_t c_optArchiveLogText = 0x274751ec;           // text, read when c_optArchiveLog is 1
const uint32_t c_optRedirectChosen = 0x6803d6a8;           // 1: redirected datafile paths were chosen
const uint32_t c_optRestoreStreams = 0x4cbc8bb3;           // the number of restore streams
const uint32_t c_optScriptRestoreKeepsNodes = 0x2bdf8bd4;  // flag: the command-line tool's RMAN script names the nodes
// Booleans read by option group and number.
const int32_t c_groupCmdToolFlag = 2;
const int32_t c_optCmdToolFlag = 57;  // a flag option of a command-line tool job
const int32_t c_groupDatafileRestore = 2;
const int32_t c_optDatafileRestore = 28;  // restore the data files

// The duplicate target and the PDB clone.
const uint32_t c_optDuplicateName = 0x141ea970;
const uint32_t c_optSkipTargetConnection = 0x496ced6f;  // not 0: the browse leaves the duplicate target alone
const uint32_t c_optPdbCloneList = 0x6a4eda1a;          // one rename message (XML) per pluggable database

// The RMAN catalog.
const uint32_t c_optNoCatalog = 0x57ebb0c9;  // 1: RMAN runs without a catalog
const uint32_t c_optCatalogUser = 0x7ead6361;
const uint32_t c_optCatalogPassword = 0x5dbf88cf;  // stored (enciphered) form
const uint32_t c_optCatalogService = 0x7ead635f;

}  // namespace restore

// A restore whose data may lie in a snapshot backup, and how its point is given.
namespace snapshot {

const uint32_t c_optSnapValidate = 0x0f6f16e9;
const uint32_t c_optRestoreFromSnap = 0x242b069e;   // flag: the user chose a snapshot backup
const uint32_t c_optRestorePointKind = 0x538b0bb7;  // 1 a time, 2 an RMAN tag
const uint32_t c_optRestorePointTime = 0x5467c069;
const uint32_t c_optRmanRestoreTag = 0x3f5e6a13;
const uint32_t c_optRevert = 0x08e66a87;
const uint32_t c_optSnapCloneEnv = 0x79dbd5af;  // flag: the restore is a snap clone
const uint32_t c_optLogRangeKind = 0x57802a9a;  // 2 a time range
const uint32_t c_optLogRangeStart = 0x2bf090ef;
const uint32_t c_optLogRangeEnd = 0x3a5f4a8e;
const uint32_t c_optRecoverPointKind = 0x64b20b8d;  // 1 a point in time
const uint32_t c_optRecoverPointTime = 0x74ebcead;

}  // namespace snapshot

// A snap clone's parameters.
namespace snapclone {

const uint32_t c_optSid = 0x411c43cf;
const uint32_t c_optReservePeriod = 0x3043f513;
const uint32_t c_optOracleHome = 0x1d983602;
const uint32_t c_optOsUser = 0x1d923f16;
const uint32_t c_optInstanceId = 0x4ed2dbcf;
const uint32_t c_optStagingPath = 0x0a5233a1;
const uint32_t c_optPfile = 0x6afe0cad;
const uint32_t c_optForceCleanup = 0x62c590b8;
const uint32_t c_optRedoLogGiven = 0x09ddf5db;  // flag: c_optRedoLog holds the redo-log text
const uint32_t c_optRedoLog = 0x27c12eb6;
const uint32_t c_optPgaSga = 0x270e2f3d;
const uint32_t c_optRebalanceGiven = 0x601eda3d;  // flag: c_optRebalancePath names the input file
const uint32_t c_optRebalancePath = 0x734ef1ae;

}  // namespace snapclone

// A table-level restore (or a PDB clone) through an auxiliary instance, and
// the browse of its tables.
namespace tablerestore {

const uint32_t c_optTableRestoreFlags = 0x0001d4c5;  // 64-bit, the bits below
const uint64_t c_bitAuxiliaryNamed = 0x1;            // the user named the auxiliary instance
const uint64_t c_bitDropTable = 0x2;                 // drop the table before it is restored
const uint64_t c_bitTableRestore = 0x4;              // the restore is a table-level one
const uint32_t c_optStagingPath = 0x4165ff5f;
const uint32_t c_optAuxPfile = 0x196d9628;
const uint32_t c_optAuxSid = 0x5e6f4dd9;
const uint32_t c_optAuxClient = 0x11825267;
const uint32_t c_optCleanupAux = 0x43a26e7d;
const uint32_t c_optImportTarget = 0x41884c66;  // 1 the source instance, 2 another instance
const uint32_t c_optImportClient = 0x4942ca0f;
const uint32_t c_optImportSid = 0x4210807f;
const uint32_t c_optDataPump = 0x540151f8;
const uint32_t c_optIncludeTriggers = 0x4dbe3d22;
const uint32_t c_optIncludeConstraints = 0x29ee4291;
const uint32_t c_optIncludeIndexes = 0x52bf1b47;
const uint32_t c_optIncludeGrants = 0x1ea41402;
const uint32_t c_optIncludeProcedures = 0x6c4f9396;
const uint32_t c_optExportParameters = 0x635e91b5;  // flag: c_optExportParametersText is given
const uint32_t c_optExportParametersText = 0x41cef8f3;
const uint32_t c_optMoverClient = 0x4ac24417;  // the data mover holding the index, as decimal text

}  // namespace tablerestore

// A restore into a Mirrorlane replica.
namespace mirrorlane {

const uint32_t c_optMirrorlane = 0x182f5750;
const uint32_t c_optStandbySync = 0x0efea5fb;
const uint32_t c_optBaselineJob = 0x024e0870;  // 64-bit job id

}  // namespace mirrorlane

}  // namespace taskopt
