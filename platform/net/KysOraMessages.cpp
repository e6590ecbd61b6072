/*
 * Names Oracle backup-restore message types for log lines.
 */
#include "net/KysOraMessages.h"

#include <cstdio>

const char* KYS_OraBackupRestore_PM_STRING(uint64_t msgType)
{
    // Only the low 32 bits are compared, so 0x11200000E is still named ORA_MSG_THREAD_CONTINUE.
    switch (static_cast<uint32_t>(msgType)) {
    case ORA_MSG_THREAD_CONTINUE:
        return "ORA_MSG_THREAD_CONTINUE";
    case ORA_MSG_STOP_THREAD:
        return "ORA_MSG_STOP_THREAD";
    case ORA_MSG_STOP_JOB:
        return "ORA_MSG_STOP_JOB";
    case ORA_MSG_BROWSE_FAILED_ERR:
        return "ORA_MSG_BROWSE_FAILED_ERR";
    case KELBRANT_CREAT_SUCCESS:
        return "KELBRANT_CREAT_SUCCESS";
    case KELBRANT_CREAT_FAILED:
        return "KELBRANT_CREAT_FAILED";
    default:
        break;
    }
    // Types without a name print as their number.
    thread_local char text[24];
    // The text is per-thread, so a thread's next unnamed type overwrites it; 0x12000028 has no
    // case and prints as "0x12000028".
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(msgType));
    return text;
}
