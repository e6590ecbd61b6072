/*
 * Reads the older agent's command line into the agent's members. ParseArgs hands argv to
 * oraagent::ReadJobWords with a LegacyWords reader. The reader gets the shared job words, already
 * turned into JobSetting values, through Set, and the other words through Own. Text members of
 * fixed size are filled through CopyOption, which refuses an over-long value instead of cutting
 * it. Both reader methods write straight into the agent, so a repeated word mostly leaves its
 * later value. After all words are read, ParseArgs settles the choices that depend on more than
 * one word.
 */
#include "legacy/OraAgentBase.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "agentshared/AgentWords.h"
#include "agentshared/ColonValue.h"
#include "agentshared/JobWords.h"
#include "appmgr/KYAppType.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "util/FXString.h"

namespace {

typedef OraBaseContext C;

// Log tag for every message written while parsing.
const char* const c_tag = "OraAgentBase::ParseArgs";

// Whole job modes that the job words and "-snaptape" assign.
const unsigned long long c_modeBackup = C::eJmBackup;
const unsigned long long c_modeRestore = C::eJmRestore;
const unsigned long long c_modeBrowse = C::eJmListing | C::eJmIndexBrowse;
const unsigned long long c_modeDbStatus = C::eJmListObjects | C::eJmListing;
const unsigned long long c_modeRacDbStatus = c_modeDbStatus | C::eJmDbStatus;
const unsigned long long c_modeCrossCheck = C::eJmCrossCheck;
const unsigned long long c_modeQueryLevel = C::eJmQueryLevel | C::eJmListing;
const unsigned long long c_modeDiscover = C::eJmDiscover | C::eJmListObjects | C::eJmListing;
// Snap-to-tape is a backup that also carries the run bit.
const unsigned long long c_modeSnapToTape = C::eJmBackup | C::eJmRun;

using oraagent::ArgWords;
using oraagent::JobSetting;
using oraagent::JobWordValue;

// Exact, case-sensitive match; only the task-id word is compared without case.
bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

// Widens through long long so the sign is kept: -1 becomes 0xFFFFFFFFFFFFFFFF, not 0xFFFFFFFF.
unsigned long long SignWidened(int value) { return static_cast<unsigned long long>(static_cast<long long>(value)); }

}  // namespace

// A value longer than its fixed member is refused rather than cut: a cut host
// name or token would name another host or job. The value itself stays out of
// the log, since one of them is the job-manager token.
bool OraAgentBase::CopyOption(const char* option, const char* value, char* member, size_t size)
{
    const size_t length = std::strlen(value);
    // With size 16, a 15-character value plus its terminator fits; a 16-character one is refused
    // and the member stays as it was.
    if (length >= size) {
        ORA_ERROR(Ev(), c_tag, "the value of %s is longer than %zu characters", option, size - 1);
        return false;
    }
    // The terminator is copied too, so a member filled here is always terminated.
    std::memcpy(member, value, length + 1);
    return true;
}

namespace {

// The older agent's reading of its command line into its own members. Its own
// words differ from the newer agent's: its job words mark the runs that the job
// manager starts and read "DBSTATUS" without the status bits; "-jm" replaces the
// job mode, "-snaptape" assigns it, "-chg" also reads the RAC streams, "-taskId"
// is the task and "-sid" the source instance, "-vm" keeps the last name,
// "-racins" the first, and
// "-mav", "-bap" and "-rap" are its alone.
class LegacyWords : public oraagent::NumberWordReader {
public:
    // Called as copy(option, value, member, size); a false from it becomes the result of Set or
    // Own.
    typedef std::function<bool(const char* option, const char* value, char* member, size_t size)> Copy;

    LegacyWords(OraAgentBase& agent, EvEvent& event, Copy copy)
        : NumberWordReader(event, c_tag), m_agent(agent), m_event(event), m_copy(std::move(copy))
    {}

    // Accepts every shared setting, so each job word that ReadJobWords recognises reaches Set.
    bool Takes(JobSetting) const override { return true; }

    bool Set(JobSetting setting, const JobWordValue& value) override
    {
        OraAgentBase& a = m_agent;
        // Narrowed once for the settings stored as 32 bits; the 64-bit settings use value.number
        // directly.
        const int number32 = static_cast<int>(value.number);
        switch (setting) {
        case JobSetting::Help:
            // Help sets nothing and answers false.
            return false;
        case JobSetting::ServerName:
            return m_copy(value.word, value.text, a.m_initArgs.serverName, sizeof(a.m_initArgs.serverName));
        case JobSetting::ClientName:
            return m_copy(value.word, value.text, a.m_clientName, sizeof(a.m_clientName));
        case JobSetting::JobManagerToken:
            return m_copy(value.word, value.text, a.m_jmToken, sizeof(a.m_jmToken));
        case JobSetting::DataMoverHost:
            return m_copy(value.word, value.text, a.m_qhHostName, sizeof(a.m_qhHostName));
        case JobSetting::Streams:
            a.m_initArgs.streams = value.number;
            // Seeds the RAC instance streams only while they are still 0, so a "-chg" value that
            // carries streams wins whichever word comes first.
            if (a.m_racInstStreams == 0)
                a.m_racInstStreams = static_cast<int>(a.m_initArgs.streams);
            break;
        case JobSetting::ClientId:
            a.m_initArgs.clientId = static_cast<uint32_t>(number32);
            break;
        case JobSetting::InstanceId:
            a.m_initArgs.instanceId = static_cast<uint32_t>(number32);
            break;
        case JobSetting::AppType:
            a.m_initArgs.appType = static_cast<uint32_t>(number32);
            break;
        case JobSetting::SelectiveOnline:
            // Splits the text into the selective-online log streams and the archive group; its
            // result is the result of Set.
            return ColonValue::ReadSelOnline(value.text, a.m_selOnlineLogStreams, a.m_selOnlineLogArchGroupId, m_event,
                                             c_tag);
        case JobSetting::AppIds:
            // The text is kept whole, and the two numbers already read from it become fdId and
            // appId.
            if (!m_copy(value.word, value.text, a.m_appIdText, sizeof(a.m_appIdText)))
                return false;
            a.m_initArgs.fdId = static_cast<uint32_t>(value.number);
            a.m_initArgs.appId = static_cast<uint32_t>(value.second);
            // Checked against the job mode read so far, so the outcome can depend on whether a job
            // word came earlier on the line.
            return oraagent::AppIdsValid(a.m_initArgs.fdId, a.m_initArgs.appId, a.m_initArgs.jobMode);
        case JobSetting::JobId:
            a.m_initArgs.jobId = value.number;
            break;
        case JobSetting::OraBackupMode:
            a.m_initArgs.level = number32;
            break;
        case JobSetting::CopyPrecedence:
            a.m_initArgs.restoreArgs.copy = static_cast<uint32_t>(number32);
            break;
        case JobSetting::RestorePhase:
            // Accepted but stored nowhere.
            break;
        case JobSetting::ControlFileRestore:
            a.m_ctrlFileRestore = true;
            break;
        case JobSetting::DataRestore:
            a.m_dataRestore = true;
            break;
        case JobSetting::TableRestore:
            a.m_tableRestore = true;
            break;
        case JobSetting::BackupLevel:
            a.m_backupLevel = number32;
            break;
        case JobSetting::DataPhase:
            a.m_dataBackup = true;
            break;
        case JobSetting::LogsPhase:
            a.m_logsBackup = true;
            break;
        case JobSetting::VersionQuery:
            a.m_initArgs.version = true;
            break;
        case JobSetting::Restart:
            a.m_restart = true;
            break;
        case JobSetting::RacToken:
            a.m_racInstTokenId = static_cast<unsigned long long>(value.number);
            break;
        case JobSetting::RacOneNode:
            a.m_racOneNode = value.number != 0;
            break;
        case JobSetting::PolicyManagedRac:
            a.m_policyManagedRac = value.number != 0;
            break;
        case JobSetting::CommandTool:
            a.m_isVexCmdOracleJob = true;
            break;
        case JobSetting::Snapshot:
            a.m_snap = true;
            break;
        case JobSetting::SnapJobId:
            a.m_snapJobId = value.number;
            break;
        case JobSetting::TableBrowse:
            a.m_tableBrowse = true;
            break;
        case JobSetting::Preview:
            a.m_preview = true;
            break;
        case JobSetting::Vss:
            a.m_vss = true;
            break;
        case JobSetting::AutoDiscover:
            // OR'ed in, so it is lost if a later job word, "-jm" or "-snaptape" assigns the whole
            // mode.
            a.m_initArgs.jobMode |= C::eJmAutoDiscover;
            break;
        case JobSetting::DfFlag:
            a.m_dfFlag = true;
            break;
        }
        return true;
    }

    // Each word that takes a value pulls it with words.Next(), and a missing value fails the
    // parse. A word not matched here is accepted and ignored.
    bool Own(const char* word, ArgWords& words) override
    {
        OraAgentBase& a = m_agent;
        const char* value = nullptr;
        if (Is(word, agentword::c_backupWord)) {
            a.m_initArgs.jobMode = c_modeBackup;
            // Most job words also mark the run as started by the job manager; cross-check and
            // query level do not.
            a.m_startedByJobManager = true;
        } else if (Is(word, agentword::c_restoreWord) || Is(word, agentword::c_sapRestoreWord)) {
            const bool sap = Is(word, agentword::c_sapRestoreWord);
            a.m_initArgs.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return false;
            // The first value is the task, and the agent's own task id mirrors it.
            Number64(word, value, a.m_initArgs.restoreArgs.taskId);
            a.m_taskId = a.m_initArgs.restoreArgs.taskId;
            // No second value where "-p" follows, which is then read as a
            // word; a line that ends here lacks one.
            value = words.Next();
            // With the restore word followed by "55 -p", value is null but the line goes on, so
            // the job id becomes the task 55 below. With the restore word and "55" alone, the
            // parse fails.
            if (!value && words.AtEnd())
                return false;
            // A SAP restore's second value is its job id, and it sets the SAP Oracle application
            // type; it does not mark a job-manager start.
            if (sap) {
                Number64(word, value, a.m_initArgs.jobId);
                a.m_initArgs.appType = KY_APPTYPE_SAP_ORACLE;
            } else if (!value) {
                // The restore's job is its task.
                a.m_initArgs.jobId = a.m_taskId;
                a.m_startedByJobManager = true;
            } else {
                // The number only: the word may be another one's, such as the
                // job-manager token after "-jt".
                if (Number64(word, value, a.m_initArgs.jobId))
                    ORA_DEBUG_LVL(m_event, c_tag, 3, "jobId:%lld", a.m_initArgs.jobId);
                a.m_startedByJobManager = true;
            }
        } else if (Is(word, agentword::c_browseWord)) {
            a.m_initArgs.jobMode = c_modeBrowse;
            a.m_startedByJobManager = true;
        } else if (Is(word, agentword::c_dbStatusWord) || Is(word, agentword::c_racDbStatusWord)) {
            // Both status words also turn on the version query.
            a.m_initArgs.jobMode = Is(word, agentword::c_dbStatusWord) ? c_modeDbStatus : c_modeRacDbStatus;
            a.m_initArgs.version = true;
            a.m_startedByJobManager = true;
        } else if (Is(word, agentword::c_crossCheckWord)) {
            a.m_initArgs.jobMode = c_modeCrossCheck;
        } else if (Is(word, agentword::c_queryLevelWord)) {
            a.m_initArgs.jobMode = c_modeQueryLevel;
        } else if (Is(word, agentword::c_discoverWord)) {
            a.m_initArgs.jobMode = c_modeDiscover;
            a.m_startedByJobManager = true;
        } else if (Is(word, agentword::c_vmWord)) {
            if (!(value = words.Next()) || !m_copy(word, value, a.m_initArgs.vmName, sizeof(a.m_initArgs.vmName)))
                return false;
        } else if (Is(word, agentword::c_jobModeWord)) {
            if (!(value = words.Next()))
                return false;
            int mode = 0;
            // "-jm 3" gives mode 3 and "-jm -1" a mode with all 64 bits set; a value that is not a
            // number leaves the mode as it was.
            if (Number32(word, value, mode))
                a.m_initArgs.jobMode = SignWidened(mode);
        } else if (Is(word, "-mav")) {
            if (!(value = words.Next()))
                return false;
            Number32(word, value, a.m_initArgs.mav);
        } else if (Is(word, agentword::c_sidWord)) {
            if (!(value = words.Next()))
                return false;
            Number32(word, value, a.m_srcInstanceId);
        } else if (Is(word, agentword::c_racInstanceWord)) {
            if (!(value = words.Next()))
                return false;
            // The first instance name is kept as a new[] copy held in m_oraSID; a failed
            // allocation fails the parse.
            if (!a.m_oraSID) {
                const size_t size = std::strlen(value) + 1;
                a.m_oraSID = new (std::nothrow) char[size];
                if (!a.m_oraSID)
                    return false;
                std::memcpy(a.m_oraSID, value, size);
            }
        } else if (Is(word, "-bap")) {
            if (!(value = words.Next()))
                return false;
            int bap = 0;
            // Any nonzero number turns the flag on; a value that is not a number leaves it
            // unchanged.
            if (Number32(word, value, bap))
                a.m_initArgs.bap = bap != 0;
        } else if (Is(word, "-rap")) {
            if (!(value = words.Next()))
                return false;
            int rap = 0;
            if (Number32(word, value, rap))
                a.m_initArgs.restoreArgs.rap = rap != 0;
        } else if (Is(word, "-snapClone")) {
            a.m_snapClone = true;
        } else if (Is(word, agentword::c_snapTapeWord)) {
            a.m_snapToTape = true;
            // Assigns the whole mode, replacing a job word read before it; a job word read after
            // it replaces it.
            a.m_initArgs.jobMode = c_modeSnapToTape;
        } else if (Is(word, agentword::c_changeWord)) {
            if (!(value = words.Next()))
                return false;
            // The RAC instance before the first ":", its streams after it.
            const size_t colon = std::strcspn(value, ":");
            // For "2:4" the instance is 2 and its streams 4; for "2" alone only the instance is
            // set.
            Number32(word, std::string(value, colon).c_str(), a.m_racInstanceId);
            if (value[colon] == ':')
                Number32(word, value + colon + 1, a.m_racInstStreams);
        } else if (FXString::CompareNoCase(word, agentword::c_taskIdWord) == 0) {
            if (!(value = words.Next()))
                return false;
            Number64(word, value, a.m_taskId);
        } else if (Is(word, agentword::c_sequenceWord)) {
            if (!(value = words.Next()))
                return false;
            Number64(word, value, a.m_guiSeqNum);
        }
        return true;
    }

private:
    // Held by reference, so the reader must not outlive the agent or the event.
    OraAgentBase& m_agent;
    EvEvent& m_event;
    Copy m_copy;
};

}  // namespace

// Returns 0 or -1. With fewer than two arguments there is nothing after the program name, so the
// call is refused.
int OraAgentBase::ParseArgs(int argc, char** argv)
{
    if (argc < 2 || !argv)
        return -1;
    // Copies go through CopyOption, so an over-long value is logged on this agent's event.
    LegacyWords reader(*this, Ev(), [this](const char* option, const char* value, char* member, size_t size) {
        return CopyOption(option, value, member, size);
    });
    if (!oraagent::ReadJobWords(argc, argv, reader, Ev(), c_tag))
        return -1;

    // A RAC run with a positive job id counts as started by the job manager even when no job word
    // said so.
    if (m_initArgs.jobId > 0 && m_initArgs.appType == KY_APPTYPE_ORACLE_RAC)
        m_startedByJobManager = true;
    // Runs after all words are read, so a snap-to-tape run without an Oracle backup mode takes the
    // backup level whatever the order of the words.
    if (m_snapToTape && m_initArgs.level == 0)
        m_initArgs.level = m_backupLevel;
    return 0;
}
