#pragma once

#include <cstdint>

// Message types of the Oracle backup and restore protocol and the records the
// network library encodes for them. A record is handed to a send or receive
// through a kysDatabuf_v2 over the caller's memory; its text references are
// carried as texts on the wire, never as pointers.
enum : uint32_t {
    ORA_MSG_RMAN_LOG_1 = 0x12000009,
    ORA_MSG_RMAN_LOG_2 = 0x1200000A,
    ORA_MSG_THREAD_CONTINUE = 0x1200000E,
    ORA_MSG_STOP_THREAD = 0x12000012,
    ORA_MSG_STOP_JOB = 0x12000014,
    ORA_MSG_BROWSE_FAILED_ERR = 0x12000016,
    ORA_MSG_CONTROL_JOB_INFO = 0x12000028,
    KELBRANT_CREAT_SUCCESS = 0x12000029,
    KELBRANT_CREAT_FAILED = 0x1200002C,
};

// Continue message of an SBT channel, 56 bytes.
struct OraThreadInfo {
    int64_t JobId;
    int64_t ThreadId;
    char* BackupFileName;
    int64_t Bytes;
    int64_t Reserved[3];
};
static_assert(sizeof(OraThreadInfo) == 56, "wire record size");

// Stop of one channel thread, 16 bytes.
struct OraStopThreadInfo {
    int64_t JobId;
    int64_t ThreadId;
};

// Stop of the whole job; only the job id is read.
struct OraStopJobInfo {
    int64_t JobId;
    int64_t Reserved;
};

// Printable name of a message type for log lines (its low 32 bits count).
const char* KYS_OraBackupRestore_PM_STRING(uint64_t msgType);
