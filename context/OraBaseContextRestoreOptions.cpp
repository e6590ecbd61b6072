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
#include "context/ValueReads.h"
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
    std::unique_ptr<Tav::OracleDB2DatabasePaths> m_paths;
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
    static const char* const sig = "TAVError OraBaseContext::FetchRestoreOptions()";
    static const char* const op = "FetchRestoreOptions";
    // An option the task does not hold keeps its preset; one whose query failed
    // must not, or the restore runs without what was chosen (another copy, the
    // data files left out).
    const ValueReads reads(op, sig, c_restoreOption);
    if (GetJobMode() & eJmSnapshot)
        return FetchSnapRestoreOptions();
    if (!m_rstTask)
        return ctxfail::Text(true, op, sig, __LINE__,
                             ORA_MAKE_STRING("No restore task to read the restore options from"));
    AllocateOracleProp();

    int32_t customScript = 0;
    ORA_READ_OR_RETURN(reads, m_rstTask->getIntOption(c_optCustomScript, customScript), "custom script");
    if (customScript == 1)
        m_customScript = true;

    bool restoreOption = false;
    ORA_READ_OR_RETURN(reads, m_rstTask->getBoolOption(c_optRestoreOption, restoreOption), ctxfail::c_restoreOption);
    if (!restoreOption)
        m_options |= eOptRestoreOption;
    if ((m_options & eOptRestoreOption) && IsMirrorlaneRestore())
        m_options &= ~static_cast<unsigned long>(eOptRestoreOption);

    if (GetJobMode() & eJmCommandTool) {
        ORA_READ_OR_RETURN(reads,
                           m_rstTask->getBoolOptionByGroup(c_groupCmdToolFlag, c_optCmdToolFlag, m_cmdToolFlagOption),
                           "command-line tool flag");
        if (m_cmdToolFlagOption)
            m_options |= eOptCommandToolFlag;
        ORA_READ_OR_RETURN(reads, m_rstTask->getStringOption(c_optTaskScript, m_taskScriptText), "task script");
        if (!m_taskScriptText.empty()) {
            m_oraProp->m_lightOutParams = m_taskScriptText;
            m_options |= eOptTaskScript;
        }
    }

    bool datafileRestore = true;
    const int datafileAnswer =
        m_rstTask->getBoolOptionByGroup(c_groupDatafileRestore, c_optDatafileRestore, datafileRestore);
    ORA_READ_OR_RETURN(reads, datafileAnswer, "restore the data files");
    if (datafileAnswer == 0)
        m_datafileRestore = datafileRestore;

    int32_t copyPrecedence = 0;
    ORA_READ_OR_RETURN(reads, m_rstTask->getIntOption(c_optCopyPrecedence, copyPrecedence), "copy precedence");
    SetCopyPrec(copyPrecedence);

    if (GetJobMode() & eJmCtrlRestorePhase) {
        int32_t takeText = 0;
        ORA_READ_OR_RETURN(reads, m_rstTask->getIntOption(c_optCtrlFileText, takeText),
                           "control-file restore text chosen");
        if (takeText == 1) {
            std::string text;
            ORA_READ_OR_RETURN(reads, m_rstTask->getStringOption(c_optCtrlFileScript, text),
                               "control-file restore text");
            if (!text.empty())
                m_oraProp->m_lightOutParams = text;
        }
        return TAVError::Success();
    }
    if (GetJobMode() & eJmDataRestorePhase) {
        int32_t archiveLog = 0;
        ORA_READ_OR_RETURN(reads, m_rstTask->getIntOption(c_optArchiveLog, archiveLog), "ORACLERSTOPTION_ARCHIVE_LOG");
        if (archiveLog == 1) {
            std::string text;
            ORA_READ_OR_RETURN(reads, m_rstTask->getStringOption(c_optArchiveLogText, text),
                               "archive log restore text");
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
    static const char* const tag = "OraBaseContext::FetchSnapRestoreOptions";
    static const char* const sig = "TAVError OraBaseContext::FetchSnapRestoreOptions()";
    static const char* const op = "FetchSnapRestoreOptions";
    const ValueReads reads(op, sig, c_restoreOption);
    typedef Tav::OracleDB2DatabasePaths M;

    M paths;
    const int answer =
        TavBackup().getOracleDB2RedirectRestorePaths(static_cast<uint32_t>(GetAppType()), GetJobId(), paths, 0);
    int code = 0;
    if (ServerFailed(answer, paths, code))
        return ctxfail::Text(true, op, sig, __LINE__,
                             ORA_MAKE_STRING("Error getting redirect restore paths from Varnhub"));

    const CNMessageList* list =
        paths.isSet(M::c_pathsField, M::c_classCheck, M::c_pathsCheck)
            ? paths.getlistobject(M::c_pathsField, M::c_pathsTag, M::c_classCheck, M::c_pathsCheck)
            : nullptr;
    if (list && !list->empty()) {
        if (GetJobMode() & eJmVss) {
            ORA_DEBUG(Ev(), tag, "Performing redirect restore, therefore disabling VSS option");
            RemoveJobMode(eJmVss);
        }
        unsigned long long flags = 0;
        DBPathsListSearch search(flags);
        for (const CNMessageBase& entry : *list)
            search(entry);
        if (flags & DBPathsListSearch::c_asmDestination) {
            bool fileSystemRestore = true;
            if (m_rstTask && ValueReads::Failed(m_rstTask->getBoolOption(c_optRecoverByOracle, fileSystemRestore)))
                return reads.Unread(__LINE__, "restore through the file-system agent");
            if (!fileSystemRestore)
                return ctxfail::Text(
                    true, op, sig, __LINE__,
                    ORA_MAKE_STRING("Redirected destination paths have some of the files on ASM Storage."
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
    static const char* const sig = "TAVError OraBaseContext::GetRestoreRedirectPathOfDF(Tav::OracleDB2DatabasePaths*&)";
    static const char* const op = "GetRestoreRedirectPathOfDF";
    const ValueReads reads(op, sig, c_restoreOption);
    typedef Tav::OracleDB2DatabasePaths M;

    if (!g_redirectDataPaths.m_paths) {
        // An unread choice is no "no redirect": the data files would go back to
        // where they were. The holder stays empty, so a later call asks again.
        int32_t chosen = 0;
        if (m_rstTask && ValueReads::Failed(m_rstTask->getIntOption(c_optRedirectChosen, chosen)))
            return reads.Unread(__LINE__, "redirected data file paths chosen");
        if (chosen != 1) {
            ORA_LOG(3, sig, "no redirect chosen");
            return TAVError::Success();
        }
        g_redirectDataPaths.m_paths.reset(new M());
        M& answer = *g_redirectDataPaths.m_paths;
        const int result =
            TavBackup().getOracleDB2RedirectRestorePaths(static_cast<uint32_t>(GetAppType()), GetJobId(), answer, 0);
        int code = 0;
        if (ServerFailed(result, answer, code)) {
            ORA_LOG(0, sig, "getting redirect restore paths failed errorCode [%d]", code);
            g_redirectDataPaths.m_result = ctxfail::Text(
                true, op, sig, __LINE__, ORA_MAKE_STRING("Error receiving redirect restore paths from Varnhub "));
        }
        if (!answer.isSet(M::c_pathsField, M::c_classCheck, M::c_pathsCheck))
            g_redirectDataPaths.m_result = ctxfail::Text(
                true, op, sig, __LINE__, ORA_MAKE_STRING("Recieved empty redirect path list from Varnhub"));
    }
    paths = g_redirectDataPaths.m_paths.get();
    return TAVError(g_redirectDataPaths.m_result, false);
}
