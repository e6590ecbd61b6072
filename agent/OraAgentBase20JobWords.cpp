/*
 * Reads an agent's command line into plain job values for the context factory, before any context
 * exists. FactoryWords plugs into the shared ReadJobWords loop. Takes picks the shared settings it
 * accepts, Set stores their values or turns flag settings into job-mode bits, and Own handles the
 * remaining words, taking its own values from the ArgWords cursor. Several words assign a whole
 * job mode while flag words only add bits, so the order of the words matters: a later mode word
 * replaces bits that earlier words set.
 */
#include "agent/OraAgentBase20JobWords.h"

#include "agentshared/AgentWords.h"
#include "agentshared/JobWords.h"

#include <cstring>
#include <string>

#include "appmgr/KYAppType.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "util/FXString.h"

namespace oraagent {

namespace {

const char* const c_tag = "::CreateContext";

// Whole job modes that the job words assign.
const unsigned long long c_modeBackup = OraBaseContext::eJmBackup;
// These constants are assigned, not or-ed, by Own. A job-mode value read before one of their words
// is therefore lost: a -jm value followed by the browse word leaves exactly c_modeBrowse.
const unsigned long long c_modeRestore = OraBaseContext::eJmRestore;
const unsigned long long c_modeBrowse = OraBaseContext::eJmListing | OraBaseContext::eJmIndexBrowse;
const unsigned long long c_modeDbStatus = OraBaseContext::eJmVersionQuery | OraBaseContext::eJmDbStatus |
                                          OraBaseContext::eJmListObjects | OraBaseContext::eJmListing;
const unsigned long long c_modeCrossCheck = OraBaseContext::eJmCrossCheck;
const unsigned long long c_modeQueryLevel = OraBaseContext::eJmQueryLevel | OraBaseContext::eJmListing;
const unsigned long long c_modeDiscover =
    OraBaseContext::eJmDiscover | OraBaseContext::eJmListObjects | OraBaseContext::eJmListing;
const unsigned long long c_modeSnapClone = OraBaseContext::eJmSnapshot | OraBaseContext::eJmSnapClone;
// Or-ed in together with eJmSnapToTape by the snap-to-tape word.
const unsigned long long c_modeSnapToTape = OraBaseContext::eJmBackup | OraBaseContext::eJmRun;

// Exact, case-sensitive match; the task-id and server-offline words use a case-insensitive compare
// instead.
bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

// The context factory's words: the shared ones it knows go into the working
// values, the flags as job-mode bits. Its own words are the job words, read
// with the RAC-browse rule and the status bits that the older agent lacks, and
// the words that the older agent reads otherwise or not at all.
class FactoryWords : public NumberWordReader {
public:
    FactoryWords(EvEvent& event, const char* signature, JobWordValues& values)
        : NumberWordReader(event, c_tag), m_event(event), m_signature(signature), m_values(values)
    {}

    // Settings not listed here are left to the shared reader. Help and RestorePhase are accepted,
    // but Set gives them no effect of its own, because ModeBit yields 0 for them.
    bool Takes(JobSetting setting) const override
    {
        switch (setting) {
        case JobSetting::Help:
        case JobSetting::ServerName:
        case JobSetting::ClientName:
        case JobSetting::ClientId:
        case JobSetting::InstanceId:
        case JobSetting::AppType:
        case JobSetting::AppIds:
        case JobSetting::JobId:
        case JobSetting::RestorePhase:
        case JobSetting::ControlFileRestore:
        case JobSetting::DataRestore:
        case JobSetting::TableRestore:
        case JobSetting::DataPhase:
        case JobSetting::LogsPhase:
        case JobSetting::VersionQuery:
        case JobSetting::CommandTool:
        case JobSetting::Snapshot:
        case JobSetting::TableBrowse:
        case JobSetting::Preview:
        case JobSetting::Vss:
        case JobSetting::AutoDiscover:
            return true;
        default:
            return false;
        }
    }

    // Text settings overwrite, numbers are stored as read, and every other accepted setting ors
    // its job-mode bit into jobMode. Only an invalid app-id pair returns false.
    bool Set(JobSetting setting, const JobWordValue& value) override
    {
        JobWordValues& v = m_values;
        switch (setting) {
        case JobSetting::ServerName:
            v.vhName = value.text;
            break;
        case JobSetting::ClientName:
            v.clientName = value.text;
            break;
        case JobSetting::ClientId:
            v.clientId = value.number;
            break;
        case JobSetting::InstanceId:
            v.instanceId = value.number;
            break;
        case JobSetting::AppType:
            v.appType = static_cast<unsigned long>(value.number);
            break;
        case JobSetting::AppIds:
            // One setting carries two numbers: the first becomes the fendral id and the second,
            // narrowed to int, the subclient id.
            v.fendralId = value.number;
            v.subclientId = static_cast<int>(value.second);
            ORA_DEBUG_LVL(m_event, c_tag, 3, "Got fdId:%ld appId:%d", static_cast<long>(v.fendralId), v.subclientId);
            // Checked against the job mode read so far, so mode words that come after this one
            // play no part in the check.
            if (!AppIdsValid(v.fendralId, v.subclientId, v.jobMode)) {
                ORA_DEBUG(m_event, c_tag, "fendralId or appId is invalid");
                return false;
            }
            break;
        case JobSetting::JobId:
            v.jobId = value.number;
            break;
        default:
            v.jobMode |= ModeBit(setting);
            break;
        }
        return true;
    }

    // Unknown words return true and are skipped. False comes only from a missing value, including
    // the one expected after -script.
    bool Own(const char* word, ArgWords& words) override
    {
        JobWordValues& v = m_values;
        const char* value = nullptr;
        if (Is(word, agentword::c_backupWord)) {
            // On a RAC non-control browse the backup word leaves the mode alone, so the browse
            // keeps listing. This only works when RACBrowse or a -jm value carrying the bit comes
            // earlier on the line.
            if (v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse)
                ORA_LOG(0, m_signature, "Not setting OraBackupMode");
            else
                v.jobMode = c_modeBackup;
        } else if (Is(word, agentword::c_restoreWord)) {
            v.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return false;
            // The first value is read as the job id, and a numeric second value replaces it. For
            // example, the restore word followed by 12 and 34 leaves jobId 34 and tags the event
            // with 34.
            Number64(word, value, v.jobId);
            // No second value where "-p" follows, which is then read as a
            // word; a line that ends here lacks one.
            if (!(value = words.Next())) {
                if (words.AtEnd())
                    return false;
            } else if (Number64(word, value, v.jobId)) {
                // The number only: the word may be another one's, such as the
                // job-manager token after "-jt".
                ORA_DEBUG_LVL(m_event, c_tag, 3, "jobId:%lld", v.jobId);
                m_event.setJobId(static_cast<uint64_t>(v.jobId));
            }
        } else if (Is(word, agentword::c_sapRestoreWord)) {
            // Unlike the plain restore word, both values are required here. The second is read
            // into jobId after the first, so it wins when it parses.
            v.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return false;
            Number64(word, value, v.jobId);
            if (!(value = words.Next()))
                return false;
            Number64(word, value, v.jobId);
        } else if (Is(word, agentword::c_browseWord)) {
            v.jobMode = c_modeBrowse;
        } else if (Is(word, "RACBrowse")) {
            // Or-ed in, so it survives later -jm values and blocks a later backup word; a later
            // word that assigns a whole mode still clears it.
            v.jobMode |= OraBaseContext::eJmRacNonCtrlBrowse;
        } else if (Is(word, agentword::c_dbStatusWord) || Is(word, agentword::c_racDbStatusWord)) {
            v.jobMode = c_modeDbStatus;
        } else if (Is(word, agentword::c_crossCheckWord)) {
            v.jobMode = c_modeCrossCheck;
        } else if (Is(word, agentword::c_queryLevelWord)) {
            v.jobMode = c_modeQueryLevel;
        } else if (Is(word, agentword::c_discoverWord)) {
            v.jobMode = c_modeDiscover;
        } else if (Is(word, "-checkDBAgentReadiness")) {
            v.jobMode = OraBaseContext::eJmAgentReadiness;
        } else if (Is(word, agentword::c_jobModeWord)) {
            if (!(value = words.Next()))
                return false;
            long long mode = 0;
            Number64(word, value, mode);
            // Or-ed onto the bits already set; the value is parsed as a signed 64-bit number and
            // reinterpreted as unsigned.
            v.jobMode |= static_cast<unsigned long long>(mode);
            // A browse on a node that does not control the job lists only.
            if (v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse) {
                // Whatever the value asked for, a non-control browse ends with Run and IndexBrowse
                // cleared and Listing set.
                v.jobMode &= ~(OraBaseContext::eJmRun | OraBaseContext::eJmIndexBrowse);
                v.jobMode |= OraBaseContext::eJmListing;
            }
            ORA_DEBUG(m_event, c_tag, "JobMode=[0x%llX]", v.jobMode);
        } else if (Is(word, agentword::c_vmWord)) {
            if (!(value = words.Next()))
                return false;
            v.vmName = value;
        } else if (Is(word, "-cdm")) {
            v.cdmBackup = true;
        } else if (std::strstr(word, "snapClone")) {
            v.jobMode |= c_modeSnapClone;
        } else if (Is(word, agentword::c_snapTapeWord)) {
            v.jobMode |= OraBaseContext::eJmSnapToTape;
            v.jobMode |= c_modeSnapToTape;
        } else if (Is(word, agentword::c_changeWord)) {
            if (!(value = words.Next()))
                return false;
            // Only the number before a ":" counts.
            const std::string number(value, std::strcspn(value, ":"));
            // A value of 3:extra gives racInstanceNumber 3; a value with no colon is read whole.
            Number32(word, number.c_str(), v.racInstanceNumber);
        } else if (FXString::CompareNoCase(word, agentword::c_taskIdWord) == 0) {
            if (!(value = words.Next()))
                return false;
            Number64(word, value, v.jobId);
        } else if (Is(word, "-runcrosscheck")) {
            v.jobMode |= OraBaseContext::eJmScriptCrossCheck;
            // The next word is always consumed, even when it is not -script, and is then not read
            // as a word of its own.
            if (!(value = words.Next()))
                return false;
            if (Is(value, "-script")) {
                if (!(value = words.Next()))
                    return false;
                v.crossCheckScript = value;
            }
        } else if (Is(word, "CLONECLEANUP")) {
            v.jobMode |= OraBaseContext::eJmCloneCleanup;
        } else if (Is(word, "-volRst")) {
            v.volumeRestore = true;
        } else if (Is(word, agentword::c_subTaskIdWord)) {
            if (!(value = words.Next())) {
                ORA_LOG(-1, m_signature, "Failed to get subTaskId but -at is passed");
                return false;
            }
            Number64(word, value, v.subTaskId);
        } else if (FXString::CompareNoCase(word, agentword::c_serverOfflineWord) == 0) {
            ORA_LOG(0, m_signature, "VH is offline");
            v.vhOffline = true;
        } else if (Is(word, agentword::c_startTimeWord)) {
            if (!(value = words.Next())) {
                ORA_LOG(-1, m_signature, "Failed to get startTime");
                return false;
            }
            Number64(word, value, v.startTime);
        } else if (Is(word, "-dctm")) {
            // Sets the application type directly; whichever of this word and the shared app-type
            // setting comes last wins.
            v.appType = KY_APPTYPE_DOCUMENTUM;
        } else if (Is(word, agentword::c_forceDiskBackupWord)) {
            v.forceDiskBackup = true;
        }
        return true;
    }

private:
    // The job-mode bit of a shared flag.
    static unsigned long long ModeBit(JobSetting setting)
    {
        // Settings with no bit here give 0, which leaves jobMode unchanged when it is or-ed in.
        switch (setting) {
        case JobSetting::ControlFileRestore:
            return OraBaseContext::eJmCtrlRestorePhase;
        case JobSetting::DataRestore:
            return OraBaseContext::eJmDataRestorePhase;
        case JobSetting::TableRestore:
            return OraBaseContext::eJmTableRestore;
        case JobSetting::DataPhase:
            return OraBaseContext::eJmDataPhase;
        case JobSetting::LogsPhase:
            return OraBaseContext::eJmLogsPhase;
        case JobSetting::VersionQuery:
            return OraBaseContext::eJmVersionQuery;
        case JobSetting::CommandTool:
            return OraBaseContext::eJmCommandTool;
        case JobSetting::Snapshot:
            return OraBaseContext::eJmSnapshot;
        case JobSetting::TableBrowse:
            return OraBaseContext::eJmTableBrowse;
        case JobSetting::Preview:
            return OraBaseContext::eJmPreview;
        case JobSetting::Vss:
            return OraBaseContext::eJmVss;
        case JobSetting::AutoDiscover:
            return OraBaseContext::eJmAutoDiscover;
        default:
            return 0;
        }
    }

    // References, not copies: the event and the values must outlive the reader, and so must the
    // signature text.
    EvEvent& m_event;
    const char* m_signature;
    JobWordValues& m_values;
};

}  // namespace

// The reader writes straight into values, so on a false return they hold whatever was read up to
// that point.
bool ScanJobWords(int argc, char** argv, EvEvent& event, const char* signature, JobWordValues& values)
{
    FactoryWords reader(event, signature, values);
    return ReadJobWords(argc, argv, reader, event, c_tag);
}

}  // namespace oraagent
