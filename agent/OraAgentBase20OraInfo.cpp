/*
 * Queries the Oracle instance through a ClOraInfo connection for backup facts (the time of an SCN,
 * the archive completion time, the control file backup piece, the RMAN level and the database
 * size) and stores them in the job context. BrowseInit sets the connection's role and environment
 * and must succeed before requests are made on an info object; GetDatabaseSize makes and
 * initializes its own. Requests go through InfoRequests or straight to GetInfo, and both share the
 * m_oraInfoReturn and m_oraError members, so each answer replaces the previous one. Failures
 * return -1 and are logged or recorded as the first error, and ReportOraError hands Oracle's error
 * code to the job object.
 */
#include "agent/OraAgentBase20.h"

#include <string>

#include "agentshared/AgentWords.h"
#include "agentshared/OraInfoText.h"
#include "agentshared/OraToolEnvironment.h"
#include "agentshared/ShownFirstError.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "orainfo/ClOraInfo.h"

namespace {

using agentword::c_oracleAgentSection;

// Tags that name the method in log lines and first-error records.
const char* const c_browseInitTag = "::BrowseInit";
const char* const c_scnTag = "::GetBackupTimeForSCN";
const char* const c_completionTag = "::GetBackupCompletionTime";
const char* const c_ctrlFileTag = "GetCtrlFileBackupPiece";
const char* const c_levelTag = "::GetRmanBackupLevel";
const char* const c_sizeTag = "GetDatabaseSize";

// Request words passed unchanged to ClOraInfo::GetInfo.
const char* const c_ctrlFileRequest = "B H";
const char* const c_sizeRequest = "B G";
// A snapshot's control file is no RMAN piece; this name stands in for it.
const char* const c_snapshotCtrlFile = "backup.ctl.trelvan";

const char* const c_useOnlyLastArchFileValue = "UseOnlyLastArchFile";
// Lower bound on the iterate count in GetBackupCompletionTime: 3 streams give 5, and 8 streams
// give 8.
const int c_minIterateCount = 5;
// Size of the zeroed work area that GetDatabaseSize passes to GetInfo.
const size_t c_sizeWorkArea = 512;

typedef OraBaseContext C;

}  // namespace

// Made afresh on each call from the shared first-error holder and the two answer members, so
// callers read a request's answer from m_oraInfoReturn afterwards.
OraInfoRequests OraAgentBase20::InfoRequests()
{
    return OraInfoRequests(FirstErrorHolder(), m_oraInfoReturn, m_oraError);
}

// Returns 0 once the context holds a property record. InitParameters is called only when there is
// no record or its OS user is empty, and any failure is logged under the caller's tag.
int OraAgentBase20::LoadOracleProp(const char* tag)
{
    if (!m_context) {
        ORA_ERROR(Ev(), tag, "No job context to take the Oracle properties from");
        return -1;
    }
    const OracleProp_t* prop = m_context->GetOracleProp();
    // Properties that could not be read would connect to the instance with
    // whatever the record held before.
    if ((!prop || prop->m_oraOSUser.empty()) && InitParameters() != 0) {
        ORA_ERROR(Ev(), tag, "The instance's Oracle properties could not be loaded");
        return -1;
    }
    // Fetched again because InitParameters may have set or replaced the context's record.
    prop = m_context->GetOracleProp();
    if (!prop) {
        ORA_ERROR(Ev(), tag, "The instance's Oracle properties could not be loaded");
        return -1;
    }
    return 0;
}

// Returns the code so that a caller can also put it in its own message, as GetDatabaseSize does.
long OraAgentBase20::ReportOraError(ClOraInfo* info)
{
    const int64_t code = info->GetOraErrCode();
    OraInfoText::ReportOraError(GetJobObject(), code);
    return static_cast<long>(code);
}

// Steps run in a fixed order: choose the connection role, fill the environment lists, check the
// job's home and SID, then Initialize0 with those lists. Any step that fails returns -1 before the
// connection is made.
int OraAgentBase20::BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values)
{
    const char* const sig = __PRETTY_FUNCTION__;
    if (!m_context) {
        ORA_ERROR(Ev(), c_browseInitTag, "No job context to take the Oracle properties from");
        return -1;
    }
    OraBaseContext& ctx = *m_context;
    const OracleProp_t* prop = ctx.GetOracleProp();
    // With no property record, an empty default record is used, so the log and Initialize0 get
    // empty strings.
    const OracleProp_t none;
    const OracleProp_t& p = prop ? *prop : none;
    ORA_LOG(0, sig, "Initialize0(oraUser[%s] oraHome=[%s] oraSID=[%s]) \n", p.m_oraOSUser, p.m_oracleHome, p.m_sid);
    // Any other role leaves the info object's own default in place.
    if (ctx.GetBackupUserRole() == OraInfoBase::eConnectAsSysBackup)
        info->connectAsSysBackup();
    else if (ctx.GetBackupUserRole() == OraInfoBase::eConnectAsNormalUser)
        info->connectAsNormalUser();

    if (FillUnixEnv(names, values, nullptr, nullptr, nullptr) != 0)
        return ORA_FIRST_ERR(*this, c_browseInitTag, true, "FillUnixEnv() failed");
    // The library connects with the job's own SID, which the fill need not
    // have judged: a duplicate's lists carry the target's.
    std::string refused;
    if (!OraToolEnvironment::LibraryArgumentsAdmitted(p.m_oracleHome, p.m_sid, refused))
        return ORA_FIRST_ERR(*this, c_browseInitTag, true, "%s", refused.c_str());
    // The version-query bit of the job mode is passed on so Initialize0 can treat the run as a
    // version query.
    const bool versionQuery = (ctx.GetJobMode() & C::eJmVersionQuery) != 0;
    // A failure here returns -1 without recording a first error under this tag.
    if (info->Initialize0(p.m_oracleHome.c_str(), p.m_connectUser.c_str(), p.m_sid.c_str(), oraOSUser, names, values,
                          m_debug, m_event, true, versionQuery, nullptr) != 0)
        return -1;
    return 0;
}

// With no answer, returns 0 and leaves date and time as the caller passed them; only a failed
// request returns -1.
int OraAgentBase20::GetBackupTimeForSCN(std::string& date, unsigned long long& time, ClOraInfo* info, bool unused,
                                        std::string scn)
{
    bool answered = false;
    if (InfoRequests().ScnTime(*info, scn, c_scnTag, answered) != 0)
        return -1;
    if (!answered)
        return 0;
    // Time is reset only once there is an answer, and it stays 0 when the answer carries no
    // number.
    time = 0;
    const OraInfoText::DatedAnswer answer = OraInfoText::SplitDate(m_oraInfoReturn);
    date = answer.date;
    if (answer.hasNumber)
        time = OraInfoText::UtcFieldsAsLocal(answer.number);
    // An answer holding a comma is cut down to what SplitDate left after the date; one without a
    // comma is kept whole in m_oraInfoReturn.
    if (m_oraInfoReturn.find(',') != std::string::npos)
        m_oraInfoReturn = answer.rest;
    ORA_DEBUG(Ev(), c_scnTag, "Backup Time[%s],[%lu]", date, static_cast<unsigned long>(time));
    return 0;
}

// A snapshot job that is neither browsing nor going to tape takes the current local time as the
// archive backup date and sends no request. Otherwise the date and completion time of the last
// archive file are asked for and stored in the context.
int OraAgentBase20::GetBackupCompletionTime(ClOraInfo* info, bool browse)
{
    const char* const sig = __PRETTY_FUNCTION__;
    OraBaseContext& ctx = *m_context;
    const unsigned long long mode = ctx.GetJobMode();
    if ((mode & C::eJmSnapshot) && !browse && !(mode & C::eJmSnapToTape)) {
        const std::string now = OraInfoText::LocalCtime();
        if (now.empty())
            return ORA_FIRST_ERR(*this, c_completionTag, true, "Memory allocation for archFileBkupDate failed");
        ctx.SetArchFileBkpDate(now);
        return 0;
    }
    const std::string lastArchName = ctx.GetLastArchFileName();
    // With no last archive file name, nothing is asked and the context is left as it was.
    if (lastArchName.empty())
        return 0;

    uint64_t useOnlyLast = 0;
    KYPlatformInfo platform;
    // A missing value counts as 0. Only the low 32 bits are kept, so 0x100000000 reads as 0.
    if (platform.getNumber(c_oracleAgentSection, c_useOnlyLastArchFileValue, useOnlyLast)) {
        useOnlyLast = static_cast<uint32_t>(useOnlyLast);
        ORA_LOG(0, sig, "Registry key UseOnlyLastArchFile set to [%d]", static_cast<int>(useOnlyLast));
    } else {
        useOnlyLast = 0;
    }
    const int streams = ctx.GetStreams();
    const int iterateCount = streams < c_minIterateCount ? c_minIterateCount : streams;
    std::string request;
    std::string refused;
    int count = 1;
    // m_pieceStore goes to the request builder only when UseOnlyLastArchFile is 0. An archive name
    // holding a quote refuses the request, and nothing is sent.
    if (!OraInfoText::ArchDateRequest(useOnlyLast == 0 ? &m_pieceStore : nullptr, iterateCount, lastArchName, request,
                                      count, refused))
        return ORA_FIRST_ERR(*this, c_completionTag, true, "Archive file name [%s] holds a quote; no request sent",
                             refused);
    ORA_LOG(3, sig, "OraObjectList [%s] count =[%d]", request, count);

    std::string answerText;
    // The lambda lets ArchDate report a browse error code through SendBrowseErrToOA with an empty
    // message.
    if (InfoRequests().ArchDate(
            *info, request, lastArchName, c_completionTag, browse,
            [this](unsigned long code) { return SendBrowseErrToOA(code, ""); }, answerText) != 0)
        return -1;
    const OraInfoText::DatedAnswer answer = OraInfoText::SplitDate(answerText);
    // The date is stored whatever SplitDate found, even when it is empty.
    ctx.SetArchFileBkpDate(answer.date);
    // An answer without a completion number leaves the completion time unknown.
    if (answer.hasNumber)
        ctx.SetBackupCompletionTime(static_cast<unsigned long>(OraInfoText::UtcFieldsAsLocal(answer.number)));
    ORA_DEBUG(Ev(), c_completionTag, "Backup Time[%s], [%lu]", answer.date, ctx.GetBackupCompletionTime());
    return 0;
}

// The context's piece is set only when the piece belongs to this job: either it is found by name
// in m_pieceStore, or NamesJob matches it to the job id. For a snapshot without tape or browse,
// only NamesJob decides, on the fixed name.
int OraAgentBase20::GetCtrlFileBackupPiece(ClOraInfo* info, bool browse)
{
    OraBaseContext& ctx = *m_context;
    // Prepares the error buffer that GetInfo writes into m_oraError.
    if (InfoRequests().MakeErrorBuffer(c_ctrlFileTag) != 0)
        return -1;
    m_oraInfoReturn.clear();
    const unsigned long long mode = ctx.GetJobMode();
    bool found = false;
    if ((mode & C::eJmSnapshot) && !browse && !(mode & C::eJmSnapToTape)) {
        m_oraInfoReturn = c_snapshotCtrlFile;
    } else {
        if (info->GetInfo(c_ctrlFileRequest, m_oraInfoReturn, nullptr, nullptr, m_oraError, nullptr) != 0) {
            ORA_DEBUG(Ev(), c_ctrlFileTag,
                      "GetInfo() failed inf.GetOraErrCode()=%ld erroraInfoReturn=[%s]\toraError=[%s]",
                      static_cast<long>(info->GetOraErrCode()), m_oraInfoReturn, m_oraError);
            // The completion fails on this; without the Oracle error as the
            // pending reason the job manager would learn nothing of why.
            ReportOraError(info);
            return -1;
        }
        // An empty answer means there is no piece to record, which counts as success.
        if (m_oraInfoReturn.empty()) {
            ORA_DEBUG(Ev(), c_ctrlFileTag, "GetInfo() returned empty result, erroraInfoReturn=[%s] oraError=[%s]",
                      m_oraInfoReturn, m_oraError);
            return 0;
        }
        ORA_DEBUG_LVL(Ev(), c_ctrlFileTag, 2, "Returned control file backup piece=[%s]", m_oraInfoReturn);
        found = m_pieceStore.GetPieceByName(m_oraInfoReturn) != nullptr;
    }
    if (found || OraInfoText::NamesJob(m_oraInfoReturn, ctx.GetJobId())) {
        ORA_DEBUG(Ev(), c_ctrlFileTag, "control file [%s] is backedup in current job", m_oraInfoReturn);
        ctx.SetCtrlFileBackupPiece(m_oraInfoReturn);
    }
    return 0;
}

// A null or empty name leaves the level unchanged and returns 0.
int OraAgentBase20::GetRmanBackupLevel(ClOraInfo* info, char* archFileName)
{
    if (!archFileName || !*archFileName)
        return 0;
    // The current level is the starting value; the context gets the new one only when Level
    // succeeds.
    int level = m_context->GetBkpLevel();
    if (InfoRequests().Level(*info, archFileName, c_levelTag, level) != 0)
        return -1;
    m_context->SetBkpLevel(level);
    return 0;
}

// Loads the properties, connects a local ClOraInfo through BrowseInit, asks for the sizes and
// stores the maximum and data sizes in the context. An answer that cannot be split still returns
// 0, with no sizes set.
int OraAgentBase20::GetDatabaseSize()
{
    if (LoadOracleProp(c_sizeTag) != 0)
        return ORA_FIRST_ERR(*this, c_sizeTag, true, "The instance's Oracle properties could not be loaded");
    ClOraInfo info;
    OraInfoText::EnvLists env;
    // Copied so that BrowseInit gets a writable, NUL-terminated buffer.
    std::string user = m_context->GetOracleProp()->m_oraOSUser;
    if (BrowseInit(&info, &user[0], env.names, env.values) != 0)
        return -1;
    if (InfoRequests().MakeErrorBuffer(c_sizeTag) != 0)
        return -1;
    m_oraInfoReturn.clear();
    char workArea[c_sizeWorkArea] = {};
    if (info.GetInfo(c_sizeRequest, m_oraInfoReturn, workArea, nullptr, m_oraError, nullptr) != 0) {
        const long code = ReportOraError(&info);
        return ORA_FIRST_ERR(*this, c_sizeTag, false,
                             "GetInfo() failed: inf.GetOraErrCode()=%ld erroraInfoReturn=[%s] oraError=[%s]", code,
                             m_oraInfoReturn, m_oraError);
    }
    ORA_DEBUG(Ev(), c_sizeTag, "GetInfo(m_oraInfoReturn=[%s] m_oraError=[%s])\n", m_oraInfoReturn, m_oraError);
    OraInfoText::Sizes sizes;
    if (!OraInfoText::SplitSizes(m_oraInfoReturn, sizes))
        return 0;
    // Drops everything through the first comma, so "10,20" leaves "20". With no comma, find gives
    // npos, npos + 1 wraps to 0, and nothing is erased.
    m_oraInfoReturn.erase(0, m_oraInfoReturn.find(',') + 1);
    m_context->SetMaxSize(sizes.max);
    m_context->SetDataSize(sizes.data);
    return 0;
}
