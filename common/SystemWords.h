#pragma once

// Words that the contexts and both agents read or write alike, standing here
// once because the contexts sit below the agents' shared code.
namespace systemword {

// The word before the job-manager token on a command line, and what stands
// in the token's place wherever a line that carries it is logged.
const char* const c_jobTokenWord = "-jt";
const char* const c_hiddenToken = "***";
// The first word of a backup's command line.
const char* const c_backupWord = "BACKUP";
// The word before the control host on a command line.
const char* const c_mainHostWord = "-mhn";
// The configuration section of the agent's own values.
const char* const c_oracleAgentSection = "OracleAgent";
// Oracle's language and date-format variables, also the names of the
// configuration values that preset them.
const char* const c_nlsLangVariable = "NLS_LANG";
const char* const c_dateFormatVariable = "NLS_DATE_FORMAT";

}  // namespace systemword
