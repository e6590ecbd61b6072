#pragma once

#include <cstddef>

#include "common/OracleProp_t.h"
#include "common/SystemWords.h"

// Names that both agent classes read or write alike, and how far they read
// them, each standing here once.
namespace agentword {

// The environment of a command-line run, as the process RMAN started has it.
const char* const c_oraSidVariable = "KyOraSID";
const char* const c_srcClientVariable = "KySrcClient";
const char* const c_racDbNameVariable = "KYOraRacDBName";
const char* const c_tokenFileVariable = "KyVexcmdTokenFile";
// What a command-line run takes of them: a longer value counts as not set.
const size_t c_oraSidMaxLength = 16;
const size_t c_srcClientBufferSize = 1024;  // the terminator included
const size_t c_tokenFileBufferSize = 1024;  // the terminator included
// Any other value of the run's environment or configuration that the
// command-line flows read, the terminator included.
const size_t c_valueBufferSize = 128;
// The control host: the word before it on the agent's command line, and the
// name of the variable that holds it in a command-line run's environment.
const char* const c_mainHostWord = systemword::c_mainHostWord;
const char* const c_hostWord = "-hn";

// Oracle's own environment variables.
const char* const c_oracleHomeVariable = "ORACLE_HOME";
const char* const c_oracleSidVariable = "ORACLE_SID";
const char* const c_libraryPathVariable = "LD_LIBRARY_PATH";
const char* const c_nlsLangVariable = systemword::c_nlsLangVariable;
const char* const c_dateFormatVariable = systemword::c_dateFormatVariable;
const char* const c_tnsAdminVariable = "TNS_ADMIN";
const char* const c_oracleBaseVariable = "ORACLE_BASE";
const char* const c_uniqueNameVariable = "ORACLE_UNQNAME";
const char* const c_oracleUserVariable = "ORACLE_USER";
const char* const c_sqlPathVariable = "SQLPATH";

// Configuration values and the section that holds the agent's own.
const char* const c_oracleAgentSection = systemword::c_oracleAgentSection;
const char* const c_skipSingleJobIdValue = "sSKIPSINGLEJOBID";
const char* const c_customPieceFormatValue = "sCustomBackupPieceFormat";

// The database name a run takes when it is given none.
const char* const c_defaultDbName = "test32";
// The connect user of operating-system authentication.
const char* const c_osAuthConnect = OracleProp_t::c_osAuthUser;
// What a SAP job's command id ends in, by phase.
const char* const c_sapLogSuffix = "LOG";
const char* const c_sapDataSuffix = "DATA";
// The lock files BR*Tools holds under the SAP data home while a backup of the
// data or of the logs runs.
const char* const c_sapBackupLock = "/sapbackup/.lock.brb";
const char* const c_sapLogLock = "/saparch/.lock.bra";

// Words of the agents' command lines that each agent reads its own way.
const char* const c_backupWord = systemword::c_backupWord;
const char* const c_restoreWord = "RESTORE";
const char* const c_sapRestoreWord = "SAPRESTORE";
const char* const c_browseWord = "BROWSE";
const char* const c_discoverWord = "DISCOVER";
const char* const c_crossCheckWord = "CROSSCHECK";
const char* const c_dbStatusWord = "DBSTATUS";
const char* const c_racDbStatusWord = "RAC_DBSTATUS";
const char* const c_queryLevelWord = "QUERY_LEVEL";
const char* const c_jobModeWord = "-jm";
const char* const c_snapTapeWord = "-snaptape";
const char* const c_changeWord = "-chg";
const char* const c_taskIdWord = "-taskId";
const char* const c_subTaskIdWord = "-subTaskId";
const char* const c_startTimeWord = "-startTime";
const char* const c_forceDiskBackupWord = "-forceDiskBackup";
const char* const c_serverOfflineWord = "-vhOffline";
const char* const c_vmWord = "-vm";
const char* const c_sidWord = "-sid";
const char* const c_racInstanceWord = "-racins";
const char* const c_sequenceWord = "-sequence";
// The phase a SAP job's client runs: data or logs.
const char* const c_dataPhaseWord = "-data";
const char* const c_logsPhaseWord = "-logs";
// The job-manager token, a secret: the word before it, and what logs show instead.
const char* const c_jobTokenWord = systemword::c_jobTokenWord;
const char* const c_hiddenToken = systemword::c_hiddenToken;

}  // namespace agentword
