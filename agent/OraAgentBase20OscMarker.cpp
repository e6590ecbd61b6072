/*
 * Sets and clears a per-job integer registry value in the "~Tavcore" section that marks an OSC log
 * backup to disk. The value's name is built from the job id. Create reads the value first and
 * writes 1 only when it is not already positive. Delete removes the value unless a read returns
 * the absent default. Both return 0 when they succeed or have nothing to do, and -1 when the
 * registry write or delete fails.
 */
#include "agent/OraAgentBase20.h"

#include <cstdio>

#include "common/LogWriter.h"
#include "common/ShownFormat.h"
#include "registry/Registry.h"

namespace {

// The per-job marker that keeps an OSC log backup to disk from talking to the job manager.
const char* const c_markerFormat = "LogBackupToDisk_%lld";
const char* const c_markerSection = "~Tavcore";
const int c_markerAbsent = -1;
const int c_markerSet = 1;

// The name is the fixed prefix followed by the decimal job id, so job 4711 gives
// "LogBackupToDisk_4711". Even the longest negative long long needs 36 bytes here, well inside the
// 64-byte buffer.
std::string MarkerName(long long jobId)
{
    char name[64];
    std::snprintf(name, sizeof(name), c_markerFormat, jobId);
    return name;
}

}  // namespace

int OraAgentBase20::CreateRegistryForOSCLogBackupToDisk(long long jobId)
{
    const char* const sig = __PRETTY_FUNCTION__;
    const std::string name = MarkerName(jobId);
    // A missing value reads as -1. Any positive value counts as set, so a stored 0 or negative
    // value is overwritten with 1.
    const int current = GetRegInt(c_markerSection, name, c_markerAbsent);
    if (current > 0) {
        ORA_LOG(0, sig, "Registry key [Tavcore/%s] already set to [%d]", name, current);
        return 0;
    }
    if (!SetRegInt(c_markerSection, name, c_markerSet)) {
        ORA_LOG(-1, sig, "Failed to set registry [%s] for avoiding JM communication", name);
        return -1;
    }
    ORA_LOG(0, sig, "Registry key [Tavcore/%s] successfully set", name);
    return 0;
}

int OraAgentBase20::DeleteRegistryForOSCLogBackupToDisk(long long jobId)
{
    const char* const sig = __PRETTY_FUNCTION__;
    const std::string name = MarkerName(jobId);
    // Only the absent default skips deletion; a stored 0 or any other value is removed.
    if (GetRegInt(c_markerSection, name, c_markerAbsent) == c_markerAbsent) {
        ORA_LOG(0, sig, "Registry key ~/Tavcore/%s does not exist", name);
        return 0;
    }
    if (!DeleteRegistry(c_markerSection, name)) {
        ORA_LOG(-1, sig, "Failed to delete registry ~/Tavcore/%s  for Data backup ", name);
        return -1;
    }
    ORA_LOG(0, sig, "Registry key [Tavcore/%s] successfully deleted", name);
    return 0;
}
