/*
 * Reads the restore choices of a restore job and the redirected data-file paths.
 * FetchRestoreOptions turns task options into m_options bits and member fields, then branches on
 * the control-file or data restore phase. A snapshot job goes instead to FetchSnapRestoreOptions,
 * which asks the backup server for redirect paths and maps their path flags to option bits.
 * GetRestoreRedirectPathOfDF fills the process-wide g_redirectDataPaths once and then hands out
 * its object pointer and stored result on every call. ServerFailed is the shared test of a paths
 * answer.
 */
#include "context/OraBaseContext.h"

#include <memory>
#include <string>

#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/DBPathsListSearch.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "tav/OracleDB2DatabasePaths.h"
#include "tav/TavBackup.h"

namespace {

using namespace taskopt::restore;

using ctxfail::c_restoreOption;

// The per-process holder of the redirected datafile paths: filled once, by
// the first call that has a redirect to fetch, and final from then on.
struct OracleRestoreRedirectDatafilesPaths {
    // Owns the fetched paths; callers get a raw pointer into it, valid while the holder lives.
    std::unique_ptr<Tav::OracleDB2DatabasePaths> m_paths;
    // Stored outcome of the single fetch; later calls return it again rather than retrying.
    TAVError m_result = TAVError::Success();
};

// Made while the library loads, before any thread can fork: as a static of
// its function it would be made at the first call, and a child forked while
// another thread made it would wait for it forever.
OracleRestoreRedirectDatafilesPaths g_redirectDataPaths;

// The server failed the request: it answered non-zero, or set an error code.
bool ServerFailed(int answer, const Tav::OracleDB2DatabasePaths& paths, int& code)
{
    typedef Tav::OracleDB2DatabasePaths M;
    // code holds the transport answer first and is replaced by the error field only when the
    // answer was 0 and the field is set. Example: answer 0 with error field 5 gives code 5 and
    // true; answer 0 without the field gives false.
    code = answer;
    if (answer != 0)
        return true;
    if (!paths.isSet(M::c_errorField, M::c_classCheck, M::c_errorCheck))
        return false;
    int64_t error = 0;
    paths.getint64ByRef(M::c_errorField, M::c_errorTag, error, M::c_classCheck, M::c_errorCheck);
    code = static_cast<int32_t>(error);
    return code != 0;
}

}  // namespace

TAVError OraBaseContext::FetchRestoreOptions()
{
    // An option the task does not hold keeps its preset; one whose query failed
    // must not, or the restore runs without what was chosen (another copy, the
    // data files left out).
    const OperationFailures op("OraBaseContext::FetchRestoreOptions", "TAVError OraBaseContext::FetchRestoreOptions()",
                               c_restoreOption);
    if (GetJobMode() & eJmSnapshot)
        return FetchSnapRestoreOptions();
    if (!m_rstTask)
        return op.Failure(ORA_MAKE_STRING("No restore task to read the restore options from"));
    // Comes before any write through m_oraProp below.
    AllocateOracleProp();

    int32_t customScript = 0;
    if (TAVError e = op.Read(m_rstTask->getIntOption(c_optCustomScript, customScript), "custom script"); e.IsError())
        return e;
    if (customScript == 1)
        m_customScript = true;

    bool restoreOption = false;
    if (TAVError e = op.Read(m_rstTask->getBoolOption(c_optRestoreOption, restoreOption), ctxfail::c_restoreOption);
        e.IsError())
        return e;
    // A false option sets the restore-option bit and a mirrorlane restore clears it again; true
    // leaves m_options as it was.
    if (!restoreOption)
        m_options |= eOptRestoreOption;
    if ((m_options & eOptRestoreOption) && IsMirrorlaneRestore())
        m_options &= ~static_cast<unsigned long>(eOptRestoreOption);

    if (GetJobMode() & eJmCommandTool) {
        if (TAVError e =
                op.Read(m_rstTask->getBoolOptionByGroup(c_groupCmdToolFlag, c_optCmdToolFlag, m_cmdToolFlagOption),
                        "command-line tool flag");
            e.IsError())
            return e;
        if (m_cmdToolFlagOption)
            m_options |= eOptCommandToolFlag;
        if (TAVError e = op.Read(m_rstTask->getStringOption(c_optTaskScript, m_taskScriptText), "task script");
            e.IsError())
            return e;
        // An empty script leaves both the light-out params and the task-script bit unset.
        if (!m_taskScriptText.empty()) {
            m_oraProp->m_lightOutParams = m_taskScriptText;
            m_options |= eOptTaskScript;
        }
    }

    bool datafileRestore = true;
    const int datafileAnswer =
        m_rstTask->getBoolOptionByGroup(c_groupDatafileRestore, c_optDatafileRestore, datafileRestore);
    if (TAVError e = op.Read(datafileAnswer, "restore the data files"); e.IsError())
        return e;
    // Only an answer of 0 copies the value, so an option the task does not hold leaves
    // m_datafileRestore at its preset.
    if (datafileAnswer == 0)
        m_datafileRestore = datafileRestore;

    int32_t copyPrecedence = 0;
    if (TAVError e = op.Read(m_rstTask->getIntOption(c_optCopyPrecedence, copyPrecedence), "copy precedence");
        e.IsError())
        return e;
    SetCopyPrec(copyPrecedence);

    // The control-file phase returns here even when the data-restore bit is also set, so the
    // archive-log text and the PDB rename details are not read in it.
    if (GetJobMode() & eJmCtrlRestorePhase) {
        int32_t takeText = 0;
        if (TAVError e =
                op.Read(m_rstTask->getIntOption(c_optCtrlFileText, takeText), "control-file restore text chosen");
            e.IsError())
            return e;
        if (takeText == 1) {
            std::string text;
            if (TAVError e =
                    op.Read(m_rstTask->getStringOption(c_optCtrlFileScript, text), "control-file restore text");
                e.IsError())
                return e;
            // Text that was chosen but is empty keeps the light-out params set earlier.
            if (!text.empty())
                m_oraProp->m_lightOutParams = text;
        }
        return TAVError::Success();
    }
    if (GetJobMode() & eJmDataRestorePhase) {
        int32_t archiveLog = 0;
        if (TAVError e = op.Read(m_rstTask->getIntOption(c_optArchiveLog, archiveLog), "ORACLERSTOPTION_ARCHIVE_LOG");
            e.IsError())
            return e;
        if (archiveLog == 1) {
            std::string text;
            if (TAVError e = op.Read(m_rstTask->getStringOption(c_optArchiveLogText, text), "archive log restore text");
                e.IsError())
                return e;
            if (!text.empty())
                m_oraProp->m_archLogRestoreText = text;
        }
        if (IsPDBClone())
            return PopulateRenameInfoDetails();
    }
    return TAVError::Success();
}

TAVError OraBaseContext::FetchSnapRestoreOptions()
{
    const OperationFailures op("OraBaseContext::FetchSnapRestoreOptions",
                               "TAVError OraBaseContext::FetchSnapRestoreOptions()", c_restoreOption);
    typedef Tav::OracleDB2DatabasePaths M;

    M paths;
    // The snapshot path asks the server directly and does not use the holder filled by
    // GetRestoreRedirectPathOfDF.
    const int answer =
        TavBackup().getOracleDB2RedirectRestorePaths(static_cast<uint32_t>(GetAppType()), GetJobId(), paths, 0);
    int code = 0;
    if (ServerFailed(answer, paths, code))
        return op.Failure(ORA_MAKE_STRING("Error getting redirect restore paths from Varnhub"));

    const CNMessageList* list =
        paths.isSet(M::c_pathsField, M::c_classCheck, M::c_pathsCheck)
            ? paths.getlistobject(M::c_pathsField, M::c_pathsTag, M::c_classCheck, M::c_pathsCheck)
            : nullptr;
    // An unset or empty path list means no redirect, and only the PDB clone step below can still
    // run.
    if (list && !list->empty()) {
        if (GetJobMode() & eJmVss) {
            ORA_DEBUG(Ev(), op.Tag(), "Performing redirect restore, therefore disabling VSS option");
            RemoveJobMode(eJmVss);
        }
        unsigned long long flags = 0;
        // The search ORs a bit into flags for each kind of path it meets across all entries.
        DBPathsListSearch search(flags);
        for (const CNMessageBase& entry : *list)
            search(entry);
        if (flags & DBPathsListSearch::c_asmDestination) {
            // Without a task the file-system route counts as allowed.
            bool fileSystemRestore = true;
            if (m_rstTask) {
                if (TAVError e = op.Read(m_rstTask->getBoolOption(c_optRecoverByOracle, fileSystemRestore),
                                         "restore through the file-system agent");
                    e.IsError())
                    return e;
            }
            // ASM destinations are refused unless the task allows the file-system route.
            if (!fileSystemRestore)
                return op.Failure(ORA_MAKE_STRING("Redirected destination paths have some of the files on ASM Storage."
                                                  "Therefore performing restore through File System Agent is not "
                                                  "possible"));
        }
        if (flags & DBPathsListSearch::c_pathFlag2)
            m_options |= eOptSnapIntegrityCheck;
        if (flags & DBPathsListSearch::c_pathFlag4)
            m_options |= eOptPathFlag4;
        if (flags & DBPathsListSearch::c_noPathFlags)
            m_options |= eOptNoPathFlags;
    }
    if (IsPDBClone())
        return PopulateRenameInfoDetails();
    return TAVError::Success();
}

TAVError OraBaseContext::GetRestoreRedirectPathOfDF(Tav::OracleDB2DatabasePaths*& paths)
{
    const OperationFailures op("OraBaseContext::GetRestoreRedirectPathOfDF",
                               "TAVError OraBaseContext::GetRestoreRedirectPathOfDF(Tav::OracleDB2DatabasePaths*&)",
                               c_restoreOption);
    typedef Tav::OracleDB2DatabasePaths M;

    // Only an empty holder triggers work; once it is filled, every later call returns the same
    // pointer and result without a new query.
    if (!g_redirectDataPaths.m_paths) {
        // An unread choice is no "no redirect": the data files would go back to
        // where they were. The holder stays empty, so a later call asks again.
        int32_t chosen = 0;
        if (m_rstTask) {
            if (TAVError e =
                    op.Read(m_rstTask->getIntOption(c_optRedirectChosen, chosen), "redirected data file paths chosen");
                e.IsError())
                return e;
        }
        if (chosen != 1) {
            ORA_LOG(3, op.Signature(), "no redirect chosen");
            return TAVError::Success();
        }
        // The object is made before the query, so a failed answer is kept together with its
        // failure and never fetched again.
        g_redirectDataPaths.m_paths.reset(new M());
        M& answer = *g_redirectDataPaths.m_paths;
        const int result =
            TavBackup().getOracleDB2RedirectRestorePaths(static_cast<uint32_t>(GetAppType()), GetJobId(), answer, 0);
        int code = 0;
        if (ServerFailed(result, answer, code)) {
            ORA_LOG(0, op.Signature(), "getting redirect restore paths failed errorCode [%d]", code);
            g_redirectDataPaths.m_result =
                op.Failure(ORA_MAKE_STRING("Error receiving redirect restore paths from Varnhub "));
        }
        // A reply without a path list sets the stored failure even when the server answered 0.
        if (!answer.isSet(M::c_pathsField, M::c_classCheck, M::c_pathsCheck))
            g_redirectDataPaths.m_result =
                op.Failure(ORA_MAKE_STRING("Recieved empty redirect path list from Varnhub"));
    }
    // paths is assigned only here; the earlier returns leave the caller's pointer as it was.
    paths = g_redirectDataPaths.m_paths.get();
    return TAVError(g_redirectDataPaths.m_result, false);
}
