/*
 * Keeps a file cache of the OSC log backup script for each subclient, together with a
 * configuration value for each instance that lets a log backup started without arguments find that
 * cache. StoreOSCLogBackupXML writes the serialized script into a private directory under the job
 * results path, then sets or deletes the value. RetrieveOSCLogBackupXML loads the file back unless
 * a newer dirty mark or an age over eight hours rejects it, and MakeTheOscScriptCacheDirty writes
 * that mark. FetchOscBackupXMLForCLI reads the value, retrieves the cache with age ignored, and
 * turns on the direct-to-mover job bits. Access to the value is serialized by an FXNamedMutex
 * named after it.
 */
#include "agent/OraAgentBase20.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "agent/JobResultsPath.h"
#include "agentshared/AgentWords.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/FXNamedMutex.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/ShownFormat.h"
#include "common/WordNumber.h"
#include "context/ContextNumbers.h"
#include "dbcontext/DbContextPrivate.h"
#include "host/SystemName.h"
#include "host/files/OwnerOnlyFile.h"
#include "info/KYPlatformInfo.h"
#include "registry/Registry.h"
#include "tav/OracleOSCBackupScriptCache.h"
#include "util/CXqDirectory.h"
#include "util/KyProcessTime.h"

namespace {

using agentword::c_oracleAgentSection;

typedef Tav::OracleOSCBackupScriptCache Cache;

// Layout is "<job results>/OSCLogBackupScripts/<appId>/", holding OSCLogBackup.xml and the
// OSCCacheDirty mark.
const char* const c_cacheLeaf = "/OSCLogBackupScripts/";
const char* const c_cacheFile = "OSCLogBackup.xml";
const char* const c_dirtyFile = "OSCCacheDirty";
// The value name is this prefix plus the upper-cased instance name: "orcl" gives
// "nLOGBACKUPTODISK_ORCL".
const char* const c_valuePrefix = "nLOGBACKUPTODISK_";
const char* const c_writeSection = "~OracleAgent";
const char c_partSeparator = '-';
// A cache that a run able to reach the server may still use.
const uint64_t c_maxCacheAgeSeconds = 8 * 60 * 60;
// The stored value: three decimal numbers joined by "-".
const size_t c_valueBufferSize = 32;
// A cached script is a command line, an RMAN script and a few names.
const uint64_t c_maxCacheBytes = 4ull * 1024 * 1024;
// The dirty mark holds one decimal time and a newline, far below this limit.
const uint64_t c_maxDirtyBytes = 64;
const int c_infoLevel = 0;
const int c_errorLevel = -1;
const int c_level2 = 2;
const int c_level3 = 3;

// Signatures used as the source of log lines.
const char* const c_sigDir = "static std::string OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath(long int)";
const char* const c_sigStore = "static int OraAgentBase20::StoreOSCLogBackupXML(boost::shared_ptr<OraBaseContext>&)";
const char* const c_sigRetrieve = "static int OraAgentBase20::RetrieveOSCLogBackupXML(uint32_t, bool, "
                                  "std::unique_ptr<Tav::OracleOSCBackupScriptCache>&)";
const char* const c_sigDirty = "void OraAgentBase20::MakeTheOscScriptCacheDirty()";
const char* const c_sigFetch = "static bool OraAgentBase20::FetchOscBackupXMLForCLI(...)";
const char* const c_nameHoldsNul = "Not updating the registry [%s]: the name holds a NUL";

std::string ValueName(const std::string& instanceName)
{
    std::string name = c_valuePrefix;
    for (char c : instanceName)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The instance name the configuration value is named after.
std::string StoreInstanceName(OraBaseContext& ctx)
{
    const OracleProp_t* prop = ctx.GetOracleProp();
    if (prop && !prop->m_dbName.empty())
        return prop->m_dbName;
    if (prop && ctx.GetAppType() == KY_APPTYPE_ORACLE && !prop->m_sid.empty())
        return prop->m_sid;
    std::string name;
    // Unread, the marker is not found later and the log backup reads the server instead.
    if (OracleInstance* instance = ctx.GetOracleInstance())
        instance->getInstanceName(name);
    return name;
}

// The first whitespace-delimited signed integer of the dirty indicator; 0
// when there is none. The first word is read whole: "12abc" is no 12, and a
// NUL ends no word.
uint64_t DirtyTime(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto begin = std::find_if_not(text.begin(), text.end(), space);
    const std::string word(begin, std::find_if(begin, text.end(), space));
    long long value = 0;
    if (word.find('\0') != std::string::npos || !WordNumber64(word.c_str(), value))
        return 0;
    return static_cast<uint64_t>(value);
}

}  // namespace

// Returns an empty path when the id is 0 or the job results directory is unknown; id 17 gives
// "<results>/OSCLogBackupScripts/17".
std::string OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath(long oscAppId)
{
    if (oscAppId == 0) {
        ORA_LOG(c_errorLevel, c_sigDir, "OSC Appid not initialized");
        return std::string();
    }
    std::string jobResults;
    if (!JobResultsPath::Directory(jobResults)) {
        ORA_LOG(c_errorLevel, c_sigDir, "Couldn't retrieve physical machine client name");
        return std::string();
    }
    return jobResults + c_cacheLeaf + std::to_string(oscAppId);
}

// A null cache returns 0 with nothing written. A serialize failure is only logged: the
// configuration step still runs, and its code is returned.
int OraAgentBase20::StoreOSCLogBackupXML(boost::shared_ptr<OraBaseContext>& context)
{
    OraBaseContext& ctx = *context;
    std::unique_ptr<Cache>& holder = ctx.GetOSCBackupScriptCachePtr(false);
    if (!holder) {
        ORA_LOG(c_infoLevel, c_sigStore, "Not storing as scriptObjPtr is null");
        return 0;
    }
    const std::string dir = GetOSCLogBackupScriptCacheDirectoryPath(ctx.GetSubclientId());
    if (dir.empty()) {
        ORA_LOG(c_errorLevel, c_sigStore, "Failed to retrieve OSC rman script cache directory");
        return -1;
    }
    const CXqError dirError = CXqDirectory::Create(dir, true);
    if (dirError.IsError()) {
        ORA_LOG(c_errorLevel, c_sigStore, "Error creating directory [%s]:[%s]", dir, dirError.AsString());
        return -1;
    }
    // Whatever created the directory earlier, others must not reach the cache.
    std::string refusal;
    if (!OwnerOnlyFile::IsPrivateDirectory(dir, refusal)) {
        ORA_LOG(c_errorLevel, c_sigStore, "Error creating directory [%s]:[%s]", dir, refusal.c_str());
        return -1;
    }
    const std::string path = dir + "/" + c_cacheFile;
    std::string xml;
    int result = holder->serialize(xml, false);
    if (result != 0) {
        ORA_LOG(c_errorLevel, c_sigStore, "Failed to write xml to file [%s] rc = [%d]", path, result);
    } else if (!OwnerOnlyFile::Write(path, xml, OwnerOnlyFile::ePrivateFolder, refusal)) {
        ORA_LOG(c_errorLevel, c_sigStore, "Error opening [%s] for writing:%s", path, refusal.c_str());
        return -1;
    }

    // The value is named after the same instance name that FetchOscBackupXMLForCLI gets from its
    // caller.
    const std::string name = ValueName(StoreInstanceName(ctx));
    // Cut at a NUL inside, the name would be the value of the instance that
    // the part before the NUL names: nothing is read, written or deleted.
    if (!SystemName::IsWhole(name)) {
        ORA_LOG(c_errorLevel, c_sigStore, c_nameHoldsNul, name);
        return result;
    }
    // A value that cannot be read leaves the buffer empty, and found is false.
    char current[c_valueBufferSize] = {};
    const bool found =
        GetRegistryItemValue(name.c_str(), current, sizeof(current), nullptr, false, c_oracleAgentSection) == 0;
    char wanted[c_valueBufferSize * 3];
    // "subclient-subtask-apptype", for example "12-345-6", which FetchOscBackupXMLForCLI splits
    // again on '-'.
    std::snprintf(wanted, sizeof(wanted), "%lu-%llu-%u", static_cast<unsigned long>(ctx.GetSubclientId()),
                  static_cast<unsigned long long>(ctx.GetSubTaskId()), static_cast<unsigned>(ctx.GetAppType()));
    const unsigned long long direct =
        OraBaseContext::eJmOscDirectToMover | OraBaseContext::eJmOscDiskBackup | OraBaseContext::eJmLogsPhase;
    // All three bits must be set. The value is then written only when it differs from the stored
    // one, under a lock named like the value.
    if ((ctx.GetJobMode() & direct) == direct) {
        if (std::strcmp(wanted, current) != 0) {
            FXNamedMutex lock(name);
            lock.Lock();
            if (!SetRegString(c_writeSection, name, wanted))
                ORA_LOG(c_errorLevel, c_sigStore, "Failed to set the registry [%s] ==> value [%s]", name, wanted);
            else
                ORA_LOG(c_infoLevel, c_sigStore, "Registry [%s] updated successfully to [%s]", name, wanted);
            lock.Unlock();
        }
    } else if (found) {
        FXNamedMutex lock(name);
        lock.Lock();
        ORA_LOG(c_infoLevel, c_sigStore, "Deleting registry [%s] value [%s]", name, current);
        if (!DeleteRegistry(c_writeSection, name))
            ORA_LOG(c_errorLevel, c_sigStore,
                    "Failed to delete registry[%s] under OracleAgent, schedule based OSC backups may not "
                    "work. Please delete this manually",
                    name);
        lock.Unlock();
    }
    return result;
}

// Rejections before the read return -1 and leave holder untouched. A failed unserialize leaves
// holder empty. ignoreAge skips both the dirty-mark check and the age check.
int OraAgentBase20::RetrieveOSCLogBackupXML(uint32_t oscAppId, bool ignoreAge, std::unique_ptr<Cache>& holder)
{
    const std::string dir = GetOSCLogBackupScriptCacheDirectoryPath(static_cast<long>(oscAppId));
    if (dir.empty()) {
        ORA_LOG(c_errorLevel, c_sigRetrieve, "Failed to retrieve OSC rman script cache directory");
        return -1;
    }
    const std::string path = dir + "/" + c_cacheFile;
    struct stat info;
    // The file's own modification time is its age, taken without following a link.
    if (::lstat(path.c_str(), &info) != 0) {
        ORA_LOG(c_infoLevel, c_sigRetrieve, "OSC log backup script Cache file [%s] does not exist errno = [%d]", path,
                errno);
        return -1;
    }
    const uint64_t mtime = static_cast<uint64_t>(info.st_mtime);

    const std::string dirtyPath = dir + "/" + c_dirtyFile;
    uint64_t dirtyTime = 0;
    std::string dirtyText;
    std::string refusal;
    // A read failure other than a missing file leaves dirtyTime at 0, so no mark discards the
    // cache.
    if (OwnerOnlyFile::Read(dirtyPath, c_maxDirtyBytes, OwnerOnlyFile::ePrivateFolder,
                            OwnerOnlyFile::c_othersMayNothing, dirtyText, refusal)) {
        dirtyTime = DirtyTime(dirtyText);
        ORA_LOG(c_level3, c_sigRetrieve, "Got dirty cache time [%lu]", static_cast<unsigned long>(dirtyTime));
    } else if (errno == ENOENT) {
        ORA_LOG(c_level2, c_sigRetrieve, "dirty cache indicator file does not exist [%s] errno =[%d]", dirtyPath,
                errno);
    } else {
        ORA_LOG(c_errorLevel, c_sigRetrieve, "Unable to access dirty cache indicator file [%s] errno =[%d]", dirtyPath,
                errno);
    }
    ORA_LOG(c_level2, c_sigRetrieve, "Cache mtime [%lu] OSC Refresh Indicaation Time [%lu] ",
            static_cast<unsigned long>(mtime), static_cast<unsigned long>(dirtyTime));

    if (!ignoreAge) {
        // Only a mark written after the file was last stored discards it; equal times keep it.
        if (mtime < dirtyTime) {
            ORA_LOG(c_errorLevel, c_sigRetrieve, "DISCARDING cache as scheduler requested to refresh the schedule");
            return -1;
        }
        // Unsigned on purpose: a modification time in the future is too old.
        const uint64_t age = static_cast<uint64_t>(std::time(nullptr)) - mtime;
        if (age > c_maxCacheAgeSeconds) {
            ORA_LOG(c_errorLevel, c_sigRetrieve, "Discarding cache as mtime of the rman script crossed 8 hours");
            const time_t created = static_cast<time_t>(mtime);
            char when[64] = {};
            ctime_r(&created, when);
            ORA_LOG(c_infoLevel, c_sigRetrieve,
                    "Reading from VH since cache is very old, cache was created at time [%s]", when);
            return -1;
        }
    }

    // The cache steers a log backup: only a private file of ours is taken.
    std::string xml;
    if (!OwnerOnlyFile::Read(path, c_maxCacheBytes, OwnerOnlyFile::ePrivateFolder, OwnerOnlyFile::c_othersMayNothing,
                             xml, refusal)) {
        ORA_LOG(c_errorLevel, c_sigRetrieve, "Failed to Open file [%s] for read error = [%s] ", path, refusal.c_str());
        return -1;
    }
    // Replaced before unserializing, so any earlier cache is gone even when parsing fails.
    holder.reset(new Cache());
    const int result = holder->unserialize(xml);
    ORA_LOG(c_infoLevel, c_sigRetrieve, "readXmlFromFile returned [%d] ", result);
    if (result != 0)
        holder.reset();
    return result;
}

// Writes the current time into the dirty mark of the instance's sweep subclient cache, so
// RetrieveOSCLogBackupXML discards any file stored before it. Nothing is written when the instance
// has no sweep or its cache directory does not exist.
void OraAgentBase20::MakeTheOscScriptCacheDirty()
{
    OracleInstance* instance = m_context->GetOracleInstance();
    if (!instance) {
        ORA_LOG(c_level3, c_sigDirty, "Instance object is nullptr");
        return;
    }
    // Unmarked, later runs would go on with a script the schedule no longer
    // wants; a mark too many only costs a load from the server.
    int sweep = 0;
    if (PropertyQueryFailed(instance->isInstanceAssociatedToDumpSweepSchedule(sweep, nullptr))) {
        ORA_LOG(c_errorLevel, c_sigDirty,
                "Query of instance property [isInstanceAssociatedToDumpSweepSchedule] failed");
        sweep = 1;
    }
    if (sweep == 0) {
        ORA_LOG(c_level3, c_sigDirty, "Sweep not enabled for the instance");
        return;
    }
    // Filled before the sweep object's subclient id is read.
    m_context->PopulateOSCSubclient();
    const uint64_t oscSubclientId = m_context->GetOscLogBackupSweepObj().m_oscSubclientId;
    if (oscSubclientId == 0) {
        ORA_LOG(c_errorLevel, c_sigDirty, "Failed to get OSC subclientId [%lu] ",
                static_cast<unsigned long>(oscSubclientId));
        return;
    }
    const std::string dir = GetOSCLogBackupScriptCacheDirectoryPath(static_cast<long>(oscSubclientId));
    struct stat info;
    // With no cache directory there is nothing to mark, and nothing is created.
    if (dir.empty() || ::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ORA_LOG(c_level3, c_sigDirty, "OSC Cache Directory does not exist for appId [%lu] errno =[%d]",
                static_cast<unsigned long>(oscSubclientId), errno);
        return;
    }
    // Seconds since the epoch and a newline, the form DirtyTime reads back.
    const std::string text = std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
    std::string refusal;
    if (OwnerOnlyFile::Write(dir + "/" + c_dirtyFile, text, OwnerOnlyFile::ePrivateFolder, refusal))
        ORA_LOG(c_infoLevel, c_sigDirty, "Successfully updated file [%s/OSCCacheDirty] for refreshing cache.", dir);
    else
        ORA_LOG(c_errorLevel, c_sigDirty, "Failed to open file [%s/OSCCacheDirty] errno =[%d]", dir, errno);
}

// Returns false only when this is not a log backup started without arguments for a named instance,
// and then nothing is changed. Otherwise it returns true even when nothing was found, with the
// outputs left alone or zeroed.
bool OraAgentBase20::FetchOscBackupXMLForCLI(int argc, const char* instanceName, bool logBackup, int& subclientId,
                                             long long& subTaskId, unsigned long& appType, unsigned long long& jobMode,
                                             long long& startTime, std::unique_ptr<Cache>& holder)
{
    const bool argumentLessLogBackup = argc <= 1 && (jobMode & OraBaseContext::eJmBackup) && instanceName && logBackup;
    if (!argumentLessLogBackup)
        return false;

    // Same name and lock as StoreOSCLogBackupXML uses for the value.
    const std::string name = ValueName(instanceName);
    std::string value;
    {
        FXNamedMutex lock(name);
        lock.Lock();
        ORA_LOG(c_infoLevel, c_sigFetch, "Fetching key = [%s} ", name);
        if (!KYPlatformInfo().getStringTrim(c_oracleAgentSection, name, value)) {
            lock.Unlock();
            ORA_LOG(c_infoLevel, c_sigFetch, "Registry key not found");
            return true;
        }
        ORA_LOG(c_infoLevel, c_sigFetch, "Fetched Key = [%s] value = [%s]", name, value);
        lock.Unlock();
    }

    std::vector<std::string> parts;
    // Splits on '-': "12-345-6" gives three parts, and a value with no '-' gives one part, so
    // nothing is parsed.
    for (size_t from = 0;;) {
        const size_t at = value.find(c_partSeparator, from);
        parts.push_back(value.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    if (parts.size() > 1) {
        // Read as atoi and its kin read them, but a number beyond the target
        // is none (0) rather than another one cut to its width.
        subclientId = ctxnum::AtoI(parts[0]);
        subTaskId = ctxnum::LeadingNumber(parts[1], LLONG_MIN, LLONG_MAX);
        if (parts.size() > 2)
            appType = static_cast<unsigned long>(ctxnum::AtoL(parts[2]));
    }
    // With one part, the caller's own subclientId and subTaskId are the ones checked here.
    if (subclientId == 0 || subTaskId == 0) {
        ORA_LOG(c_infoLevel, c_sigFetch, "Failed to parse registry value [%s]", value);
        return true;
    }
    startTime = GetProcessTimeRoundedOffInMinutes();
    ORA_LOG(c_infoLevel, c_sigFetch, "StartTime = [%lld]", startTime);
    // Age is ignored, so only the file's presence, privacy and content decide.
    if (RetrieveOSCLogBackupXML(static_cast<uint32_t>(subclientId), true, holder) != 0) {
        ORA_LOG(c_errorLevel, c_sigFetch,
                "Failed to read from cache for appid [%d] disabling direct log backup to QH datapath ", subclientId);
        // Zeroed so that the caller does not take the direct path without a cache.
        subclientId = 0;
        subTaskId = 0;
        appType = 0;
        return true;
    }
    // Set only once the cache has loaded.
    jobMode |= OraBaseContext::eJmOscDiskBackup | OraBaseContext::eJmOscDirectToMover;
    return true;
}
