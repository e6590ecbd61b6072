#pragma once

// What the context's failures name (see context/OperationFailures.h, which
// builds them): the utility library's failure code of their cause, the
// source unit they are located in unless a concrete context names its own,
// and the records a failed read names ("Query of <record> [<what>] failed").
namespace ctxfail {

const int c_failureCode = 1627;
const char* const c_sourceUnit = "OraBaseContext";

const char* const c_instanceProperty = "instance property";
const char* const c_subclientOption = "sub-client option";
const char* const c_clientProperty = "client property";
const char* const c_backupOption = "backup option";
const char* const c_restoreOption = "restore option";
const char* const c_restoreTaskValue = "restore task value";

}  // namespace ctxfail
