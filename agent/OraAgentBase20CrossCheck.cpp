#include "agent/OraAgentBase20.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "agent/JobResultsPath.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/files/OwnerOnlyFile.h"
#include "msg/Tav/OraCrossCheckScript.h"
#include "util/CXqDirectory.h"

namespace {

typedef Tav::OraCrossCheckScript Script;

const char* const c_storeTag = "::StoreCrossCheckScript";
const char* const c_readTag = "OraAgenteBase20::ReadCrossCheckScriptFile";
const char* const c_crossCheckDir = "OracleCrossCheck";
const char* const c_scriptPrefix = "OraCrossCheck_";
const char* const c_tempPrefix = "TempOraCrossCheck_";
// Bits from 31 up belong to this run, not to the job the script describes.
const unsigned long long c_storedModeMask = 0x7FFFFFFFULL;
// A later cross-check run drives one stream.
const int64_t c_storedStreams = 1;
// A script is a handful of numbers; anything far larger is not one.
const uint64_t c_maxScriptBytes = 64 * 1024;

std::string ScriptDirectory(const std::string& jobResults, long instanceId)
{
    return jobResults + "/" + c_crossCheckDir + "/" + std::to_string(instanceId);
}

// The real path of `path` when it names a file below the cross-check folder
// of this machine's job results; empty otherwise, so that a script path from
// the command line never reads or deletes anything elsewhere.
std::string ConfinedScriptPath(const std::string& path)
{
    std::string jobResults;
    if (!JobResultsPath::Directory(jobResults))
        return std::string();
    char root[PATH_MAX];
    char file[PATH_MAX];
    if (!realpath((jobResults + "/" + c_crossCheckDir).c_str(), root) || !realpath(path.c_str(), file))
        return std::string();
    const std::string prefix = std::string(root) + "/";
    const std::string resolved(file);
    if (resolved.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    return resolved;
}

}  // namespace

int OraAgentBase20::StoreCrossCheckScript(Tav::OraCrossCheckScript& script, boost::shared_ptr<OraBaseContext>& context)
{
    EvEvent event;
    OraBaseContext& ctx = *context;
    script.setint64(Script::eFendralId, Script::eFendralId, ctx.GetFendralId(), Script::c_tag, Script::eFendralIdTag);
    script.setint64(Script::eClientId, Script::eClientId, ctx.GetClientId(), Script::c_tag, Script::eClientIdTag);
    script.setint64(Script::eInstanceId, Script::eInstanceId, ctx.GetInstanceId(), Script::c_tag,
                    Script::eInstanceIdTag);
    script.setint64(Script::eSubclientId, Script::eSubclientId, ctx.GetSubclientId(), Script::c_tag,
                    Script::eSubclientIdTag);
    script.setint64(Script::eStreams, Script::eStreams, c_storedStreams, Script::c_tag, Script::eStreamsTag);
    script.setint64(Script::eJobId, Script::eJobId, ctx.GetJobId(), Script::c_tag, Script::eJobIdTag);
    script.setint64(Script::eJobMode, Script::eJobMode, static_cast<int64_t>(ctx.GetJobMode() & c_storedModeMask),
                    Script::c_tag, Script::eJobModeTag);
    script.setint64(Script::eAppType, Script::eAppType, static_cast<int32_t>(ctx.GetAppType()), Script::c_tag,
                    Script::eAppTypeTag);

    if (ctx.GetInstanceId() == 0) {
        ORA_DEBUG(event, c_storeTag, "instanceId is zero in context. Cannot store script");
        return -1;
    }
    std::string text;
    if (script.serialize(text, false) != 0 || text.empty()) {
        ORA_DEBUG(event, c_storeTag, "serialize failed for crosscheck script object.");
        return -1;
    }
    std::string jobResults;
    if (!JobResultsPath::Directory(jobResults)) {
        ORA_DEBUG(event, c_storeTag, "Couldn't retrieve physical machine client name");
        return -1;
    }
    const std::string dir = ScriptDirectory(jobResults, ctx.GetInstanceId());
    const CXqError err = CXqDirectory::Create(dir, true);
    if (err.IsError()) {
        ORA_DEBUG(event, c_storeTag, "Error creating directory [%s]:[%s]", dir, err.AsString());
        return -1;
    }
    // A script steers a later run as this user: whatever made the folder,
    // nobody else may reach it.
    std::string refusal;
    if (!OwnerOnlyFile::IsPrivateDirectory(dir, refusal)) {
        ORA_DEBUG(event, c_storeTag, "Error creating directory [%s]:[%s]", dir, refusal.c_str());
        return -1;
    }
    const std::string jobId = std::to_string(ctx.GetJobId());
    const std::string scriptPath = dir + "/" + c_scriptPrefix + jobId;
    // Replaced whole, so a failed store leaves the earlier script.
    if (!OwnerOnlyFile::Write(scriptPath, text, OwnerOnlyFile::ePrivateFolder, refusal, OwnerOnlyFile::c_ownerOnlyMode,
                              c_tempPrefix + jobId)) {
        ORA_DEBUG(event, c_storeTag, "Error writing script to file [%s]:%s", scriptPath, refusal.c_str());
        return -1;
    }
    return 0;
}

int OraAgentBase20::ReadCrossCheckScriptFile(std::string path, Tav::OraCrossCheckScript& script)
{
    EvEvent event;
    const std::string confined = ConfinedScriptPath(path);
    if (confined.empty()) {
        ORA_DEBUG(event, c_readTag, "Script file [%s] is not under the cross-check folder", path);
        return -1;
    }
    std::string text;
    std::string refusal;
    if (!OwnerOnlyFile::Read(confined, c_maxScriptBytes, OwnerOnlyFile::ePrivateFolder, OwnerOnlyFile::c_othersMayRead,
                             text, refusal)) {
        if (errno != ENOENT)
            ORA_DEBUG(event, c_readTag, "Script file [%s] refused: %s", confined, refusal.c_str());
        return -1;
    }
    if (text.empty()) {
        ORA_DEBUG(event, c_readTag, "Script file [%s] is empty,deleting it", confined);
        OwnerOnlyFile::Remove(confined, OwnerOnlyFile::ePrivateFolder, refusal);
        return -1;
    }
    // The path, not the text: a file's content stays out of the log.
    if (script.unserialize(text) != 0) {
        ORA_DEBUG(event, c_readTag, "unserialize failed for [%s]", confined);
        return -1;
    }
    return 0;
}
