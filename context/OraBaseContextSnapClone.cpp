#include "context/OraBaseContext.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <boost/algorithm/string/case_conv.hpp>

#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "context/OracleHomeOwner.h"
#include "event/EvEvent.h"
#include "host/ActAsUser.h"
#include "host/SystemName.h"
#include "host/files/NamedPath.h"
#include "info/KYPI_Production.h"
#include "jobmgr/EvRstTask.h"
#include "registry/Registry.h"
#include "tav/ASMMirrorInfo.h"
#include "util/CXqLibrary.h"

namespace {

using namespace taskopt::snapclone;

const char* const c_snapHandlerLibrary = "KYSnapHandler";
const char* const c_snapMountFunction = "SnapVolumeMounts";
const char* const c_snapMountCleanup = "CleanupSnapMounts";
const char* const c_rebalanceKeyPrefix = "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_";

// The rebalance input path lives in a buffer of this size with its terminator.
const size_t c_rebalancePathBuffer = 2048;
// A rebalance description is a small XML text; anything far larger is no such file.
const uint64_t c_maxRebalanceFile = 4ull * 1024 * 1024;

// An option the task does not hold is judged below; one whose query failed
// would set the clone up with something else (another user, staging folder
// or parameter file) than was chosen.
const OperationFailures c_clone("::LoadSnapCloneParameters", "TAVError OraBaseContext::LoadSnapCloneParameters()",
                                ctxfail::c_restoreOption);

// A path the restore task names, which the executables are handed on: one
// that plainly names its file or folder, else the failure that says why.
TAVError RefusedPath(const char* what, const std::string& path, int line = __builtin_LINE())
{
    std::string refusal;
    if (NamedPath::IsConfined(path, refusal))
        return TAVError::Success();
    return c_clone.Failure(ORA_MAKE_STRING("%s is not a plain path: %s", what, refusal.c_str()), line);
}

// Reads the rebalance file `path` names with the rights of `homeOwner`, the
// owner of the clone's Oracle home (read off it when still empty), never
// root's. The task may name any OS user for the clone, but not the home's
// owner, whose server executable the clone runs.
bool ReadAsHomeOwner(EvEvent* event, const std::string& serverExecutable, std::string& homeOwner,
                     const std::string& path, std::string& content, std::string& refusal)
{
    if (homeOwner.empty()) {
        const CXqError error = OracleHomeOwner::Find(event, serverExecutable, homeOwner);
        if (error.IsError()) {
            refusal = "the owner of the clone's Oracle home is not known: " + error.AsString();
            return false;
        }
    }
    ActAsUser acting;
    return acting.Take(homeOwner, refusal) && NamedPath::Read(path, c_maxRebalanceFile, content, refusal);
}

// Keeps the rebalance description `path` names in the clone's record, read
// as ReadAsHomeOwner reads it. The path comes from the restore operator or
// the configuration: it may name only a regular file, plainly, that the
// owner of the clone's home may read, and what the file holds is never logged.
TAVError LoadRebalanceInput(EvEvent* event, const std::string& serverExecutable, std::string& homeOwner,
                            const std::string& path, CloneSnapParameters& clone)
{
    if (path.size() >= c_rebalancePathBuffer)
        return c_clone.Failure(ORA_MAKE_STRING("Rebalance input file path is longer than %d characters",
                                               static_cast<int>(c_rebalancePathBuffer - 1)));
    std::string content;
    std::string refusal;
    if (!ReadAsHomeOwner(event, serverExecutable, homeOwner, path, content, refusal))
        return c_clone.Failure(
            ORA_MAKE_STRING("Reading file path [%s] received error:%s", path.c_str(), refusal.c_str()));
    if (content.empty())
        return c_clone.Failure(ORA_MAKE_STRING("Invalid XML specified in file [%s] ", path.c_str()));
    content.resize(std::strlen(content.c_str()));
    content.erase(std::remove(content.begin(), content.end(), '\n'), content.end());
    ORA_LOG(3, c_clone.Signature(), "trimmed rebalance input to [%zu] bytes", content.size());
    Tav::ASMMirrorInfo mirrorInfo;
    if (mirrorInfo.unserialize(content) != 0)
        return c_clone.Failure(
            ORA_MAKE_STRING("Invalid XML specified in file path [%s] unserialize failed", path.c_str()));
    clone.m_asmRebalance = content;
    return TAVError::Success();
}

// The clone's redo logs, memory size and rebalance input path (the
// restore's, else the configuration's for the clone's SID; left empty
// without one).
TAVError ReadCloneTuning(EvRstTask& task, EvEvent& event, const std::string& section, CloneSnapParameters& clone,
                         std::string& rebalancePath)
{
    bool redoGiven = false;
    if (TAVError e = c_clone.Read(task.getBoolOption(c_optRedoLogGiven, redoGiven), "clone redo logs given");
        e.IsError())
        return e;
    if (redoGiven) {
        std::string redo;
        if (TAVError e = c_clone.Read(task.getStringOption(c_optRedoLog, redo), "clone redo logs"); e.IsError())
            return e;
        if (!redo.empty()) {
            clone.m_redoLogInfo = redo;
            ORA_DEBUG(event, c_clone.Tag(), "Clone Redo Log info :[%s]", redo.c_str());
        }
    }

    int32_t pgaSga = 0;
    if (TAVError e = c_clone.Read(task.getIntOption(c_optPgaSga, pgaSga), "clone PGA and SGA size"); e.IsError())
        return e;
    clone.m_pgaSgaSize = pgaSga;
    if (pgaSga != 0)
        ORA_LOG(0, c_clone.Signature(), "PGA+SGA Size=[%d]", pgaSga);

    // The rebalance input path: from the restore or from the configuration.
    clone.m_rebalanceFile = false;
    bool rebalanceGiven = false;
    if (TAVError e =
            c_clone.Read(task.getBoolOption(c_optRebalanceGiven, rebalanceGiven), "clone rebalance file given");
        e.IsError())
        return e;
    if (!rebalanceGiven) {
        const std::string key = c_rebalanceKeyPrefix + boost::algorithm::to_upper_copy(clone.m_sid);
        // One byte more than the path buffer, so that a value too long for it shows.
        char value[c_rebalancePathBuffer + 1];
        std::memset(value, 0, sizeof(value));
        // A SID with a NUL inside has no value of its own.
        if (SystemName::IsWhole(key))
            GetRegistryItemValue(key.c_str(), value, sizeof(value), nullptr, false, section.c_str());
        if (value[0] != '\0') {
            ORA_LOG(0, c_clone.Signature(), "keyname[%s] found value[%s]", key.c_str(), value);
            rebalancePath = value;
            clone.m_rebalanceFile = true;
        }
    } else {
        std::string given;
        if (TAVError e = c_clone.Read(task.getStringOption(c_optRebalancePath, given), "clone rebalance file");
            e.IsError())
            return e;
        if (!given.empty()) {
            ORA_LOG(0, c_clone.Signature(), "GUI supplied rebalance input filepath=[%s]", given.c_str());
            rebalancePath = given;
            clone.m_rebalanceFile = true;
        }
    }
    return TAVError::Success();
}

}  // namespace

TAVError OraBaseContext::LoadSnapCloneParameters()
{
    if (!(GetJobMode() & eJmSnapClone)) {
        ORA_DEBUG(Ev(), c_clone.Tag(), "not snap clone...");
        return TAVError::Success();
    }
    if (!m_rstTask)
        return c_clone.Failure(ORA_MAKE_STRING("Test Clone SID is empty"));
    CloneSnapParameters& clone = m_cloneSnapParams;

    if (TAVError e = c_clone.Read(m_rstTask->getStringOption(c_optSid, clone.m_sid), "clone SID"); e.IsError())
        return e;
    if (clone.m_sid.empty())
        return c_clone.Failure(ORA_MAKE_STRING("Test Clone SID is empty"));

    if (TAVError e =
            c_clone.Read(m_rstTask->getIntOption(c_optReservePeriod, clone.m_reservePeriod), "clone reserve period");
        e.IsError())
        return e;
    if (clone.m_reservePeriod < 1) {
        ORA_DEBUG(Ev(), c_clone.Tag(), "Clone reserve time period should be greater than 0 ");
        return c_clone.Failure(ORA_MAKE_STRING("Clone reserve time period value should be greater than zero"));
    }

    // Each path is checked before the record holds it: a refused one must not
    // stay behind for a later step to hand on.
    std::string oracleHome = clone.m_oracleHome;
    if (TAVError e = c_clone.Read(m_rstTask->getStringOption(c_optOracleHome, oracleHome), "clone Oracle home");
        e.IsError())
        return e;
    if (oracleHome.empty())
        return c_clone.Failure(ORA_MAKE_STRING("Test Clone ORA_HOME is empty"));
    TAVError refused = RefusedPath("Test Clone ORA_HOME", oracleHome);
    if (refused.IsError())
        return refused;
    clone.m_oracleHome = oracleHome;

    clone.m_oraOSUser.clear();
    if (TAVError e = c_clone.Read(m_rstTask->getStringOption(c_optOsUser, clone.m_oraOSUser), "clone OS user");
        e.IsError())
        return e;
    const std::string serverExecutable = clone.m_oracleHome + "/" + "bin" + "/" + "oracle";
    std::string homeOwner;
    if (clone.m_oraOSUser.empty()) {
        const CXqError err = OracleHomeOwner::Find(m_event, serverExecutable, homeOwner);
        if (err.IsError()) {
            ORA_LOG(-1, c_clone.Signature(), "%s", err.AsString());
            return c_clone.Failure(
                ORA_MAKE_STRING("Invalid ORACLE_HOME:sqlplus executable properties retrieval failed"));
        }
        clone.m_oraOSUser = homeOwner;
    }

    if (TAVError e = c_clone.Read(m_rstTask->getIntOption(c_optInstanceId, clone.m_instanceId), "clone instance id");
        e.IsError())
        return e;
    if (clone.m_oraOSUser.empty() && clone.m_instanceId >= 1) {
        OracleInstance instance(clone.m_instanceId);
        if (TAVError e =
                c_clone.Read(instance.getOracleUser(clone.m_oraOSUser), ctxfail::c_instanceProperty, "getOracleUser");
            e.IsError())
            return e;
    }
    if (clone.m_oraOSUser.empty())
        return c_clone.Failure(ORA_MAKE_STRING("Test Clone ORA_USER is empty"));

    std::string stagingPath = clone.m_stagingPath;
    if (TAVError e = c_clone.Read(m_rstTask->getStringOption(c_optStagingPath, stagingPath), "clone staging path");
        e.IsError())
        return e;
    if (!stagingPath.empty()) {
        refused = RefusedPath("Clone staging path", stagingPath);
        if (refused.IsError())
            return refused;
        clone.m_stagingPath = stagingPath;
    } else {
        const std::string library = CXqLibrary(true).GetLibraryNameForName(c_snapHandlerLibrary);
        KYPI_Production production;
        clone.m_stagingPath = production.RegisterProductionDataMount(c_snapMountFunction, library, c_snapMountCleanup);
        if (clone.m_stagingPath.empty()) {
            ORA_LOG(-1, c_clone.Signature(), "Unable to find snap volume mount path to use");
            return c_clone.Failure(ORA_MAKE_STRING("Error finding suitable snapshot mount path for staging location. "
                                                   "Please retry with staging path selected"));
        }
    }

    std::string pfile = clone.m_pfile;
    if (TAVError e = c_clone.Read(m_rstTask->getStringOption(c_optPfile, pfile), "clone parameter file"); e.IsError())
        return e;
    if (pfile.empty()) {
        ORA_DEBUG(Ev(), c_clone.Tag(), "Test clone PFile path is empty. will use default on client side");
    } else {
        refused = RefusedPath("Clone PFile", pfile);
        if (refused.IsError())
            return refused;
    }
    clone.m_pfile = pfile;
    if (TAVError e =
            c_clone.Read(m_rstTask->getIntOption(c_optForceCleanup, clone.m_forceCleanup), "clone forced clean-up");
        e.IsError())
        return e;
    ORA_DEBUG(Ev(), c_clone.Tag(),
              "Retrieved clone parameters: reservPeriod:%d|stagingPath:[%s]|PFile:[%s]|SID:[%s]|InstanceId:%d|"
              "forceCleanup:%d|OraHome:[%s]|OraUser:[%s]",
              clone.m_reservePeriod, clone.m_stagingPath.c_str(), clone.m_pfile.c_str(), clone.m_sid.c_str(),
              clone.m_instanceId, clone.m_forceCleanup, clone.m_oracleHome.c_str(), clone.m_oraOSUser.c_str());

    std::string rebalancePath;
    if (TAVError e = ReadCloneTuning(*m_rstTask, Ev(), m_regSectionName, clone, rebalancePath); e.IsError())
        return e;
    if (clone.m_rebalanceFile)
        return LoadRebalanceInput(m_event, serverExecutable, homeOwner, rebalancePath, clone);
    return TAVError::Success();
}
