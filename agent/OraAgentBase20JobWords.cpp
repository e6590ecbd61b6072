#include "agent/OraAgentBase20JobWords.h"

#include "agent/ArgWords.h"
#include "agent/ColonValue.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "context/ContextLog.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "util/FXString.h"

namespace oraagent {

namespace {

const char* const c_tag = "::CreateContext";

// Whole job modes that the job words assign.
const unsigned long long c_modeBackup = OraBaseContext::eJmBackup;
const unsigned long long c_modeRestore = OraBaseContext::eJmRestore;
const unsigned long long c_modeBrowse = OraBaseContext::eJmListing | OraBaseContext::eJmIndexBrowse;
const unsigned long long c_modeDbStatus = OraBaseContext::eJmVersionQuery | OraBaseContext::eJmDbStatus |
                                          OraBaseContext::eJmListObjects | OraBaseContext::eJmListing;
const unsigned long long c_modeCrossCheck = OraBaseContext::eJmCrossCheck;
const unsigned long long c_modeQueryLevel = OraBaseContext::eJmQueryLevel | OraBaseContext::eJmListing;
const unsigned long long c_modeDiscover =
    OraBaseContext::eJmDiscover | OraBaseContext::eJmListObjects | OraBaseContext::eJmListing;
const unsigned long long c_modeSnapClone = OraBaseContext::eJmSnapshot | OraBaseContext::eJmSnapClone;
const unsigned long long c_modeSnapToTape = OraBaseContext::eJmBackup | OraBaseContext::eJmRun;

const int c_phaseControlFile = 1;
const int c_phaseData = 2;
const int c_phaseTable = 3;
const unsigned long c_appTypeDocumentum = 128;

bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

// The value of "-a": the first run of characters other than ":" (leading ":"
// skipped) is the Fendral id, everything after the ":" that ends it the
// subclient id.
void SplitAppIdValue(const char* value, long long& fendralId, int& subclientId)
{
    const ColonValue ids(value);
    fendralId = ids.First();
    subclientId = ids.Second();
}

}  // namespace

long long WordNumber64(const char* word) { return word ? std::strtoll(word, nullptr, 10) : 0; }

int WordNumber32(const char* word)
{
    const long long value = WordNumber64(word);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool ScanJobWords(int argc, char** argv, EvEvent& event, const char* signature, JobWordValues& v)
{
    ArgWords words(argc, argv);
    const char* word = nullptr;
    while ((word = words.Next()) != nullptr) {
        const char* value = nullptr;
        if (Is(word, "?") || Is(word, "-help")) {
            return false;
        } else if (Is(word, "BACKUP")) {
            if (v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse)
                ctxlog::Writer(0, signature, __LINE__, "Not setting OraBackupMode");
            else
                v.jobMode = c_modeBackup;
        } else if (Is(word, "RESTORE")) {
            v.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return false;
            v.jobId = WordNumber64(value);
            if (!(value = words.Next()))
                return false;
            if (Is(value, "-p")) {
                words.Back();
            } else {
                event.DebugLvl(c_tag, 3, "jobId:%s", value);
                v.jobId = WordNumber64(value);
                event.DebugLvl(c_tag, 3, "jobId:%lld", v.jobId);
                event.setJobId(static_cast<uint64_t>(v.jobId));
            }
        } else if (Is(word, "SAPRESTORE")) {
            v.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return false;
            v.jobId = WordNumber64(value);
            if (!(value = words.Next()))
                return false;
            v.jobId = WordNumber64(value);
        } else if (Is(word, "BROWSE")) {
            v.jobMode = c_modeBrowse;
        } else if (Is(word, "RACBrowse")) {
            v.jobMode |= OraBaseContext::eJmRacNonCtrlBrowse;
        } else if (Is(word, "DBSTATUS") || Is(word, "RAC_DBSTATUS")) {
            v.jobMode = c_modeDbStatus;
        } else if (Is(word, "CROSSCHECK")) {
            v.jobMode = c_modeCrossCheck;
        } else if (Is(word, "QUERY_LEVEL")) {
            v.jobMode = c_modeQueryLevel;
        } else if (Is(word, "DISCOVER")) {
            v.jobMode = c_modeDiscover;
        } else if (Is(word, "-checkDBAgentReadiness")) {
            v.jobMode = OraBaseContext::eJmAgentReadiness;
        } else if (Is(word, "-jm")) {
            if (!(value = words.Next()))
                return false;
            v.jobMode |= static_cast<unsigned long long>(WordNumber64(value));
            // A browse on a node that does not control the job lists only.
            if (v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse) {
                v.jobMode &= ~(OraBaseContext::eJmRun | OraBaseContext::eJmIndexBrowse);
                v.jobMode |= OraBaseContext::eJmListing;
            }
            event.Debug(c_tag, "JobMode=[0x%llX]", v.jobMode);
        } else if (Is(word, "-ins")) {
            if (!(value = words.Next()))
                return false;
            v.instanceId = WordNumber32(value);
        } else if (Is(word, "-at")) {
            if (!(value = words.Next()))
                return false;
            v.appType = static_cast<unsigned long>(static_cast<long>(WordNumber32(value)));
        } else if (Is(word, "-a")) {
            if (!(value = words.Next()))
                return false;
            SplitAppIdValue(value, v.fendralId, v.subclientId);
            event.DebugLvl(c_tag, 3, "Got fdId:%ld appId:%d", static_cast<long>(v.fendralId), v.subclientId);
            const bool restoreOrCrossCheck = (v.jobMode & (c_modeRestore | c_modeCrossCheck)) != 0;
            if (v.fendralId == 0 || (v.subclientId == 0 && !restoreOrCrossCheck)) {
                event.Debug(c_tag, "fendralId or appId is invalid");
                return false;
            }
        } else if (Is(word, "-cl")) {
            if (!(value = words.Next()))
                return false;
            v.clientId = WordNumber32(value);
        } else if (Is(word, "-j")) {
            if (!(value = words.Next()))
                return false;
            v.jobId = WordNumber64(value);
        } else if (Is(word, "-p")) {
            if (!(value = words.Next()))
                return false;
            const int phase = WordNumber32(value);
            if (phase == c_phaseControlFile)
                v.jobMode |= OraBaseContext::eJmCtrlRestorePhase;
            else if (phase == c_phaseData)
                v.jobMode |= OraBaseContext::eJmDataRestorePhase;
            else if (phase == c_phaseTable)
                v.jobMode |= OraBaseContext::eJmTableRestore;
        } else if (Is(word, "-vh")) {
            if (!(value = words.Next()))
                return false;
            v.vhName = value;
        } else if (Is(word, "-vm")) {
            if (!(value = words.Next()))
                return false;
            v.vmName = value;
        } else if (Is(word, "-cn")) {
            if (!(value = words.Next()))
                return false;
            v.clientName = value;
        } else if (Is(word, "-data")) {
            v.jobMode |= OraBaseContext::eJmDataPhase;
        } else if (Is(word, "-logs")) {
            v.jobMode |= OraBaseContext::eJmLogsPhase;
        } else if (Is(word, "-version")) {
            v.jobMode |= OraBaseContext::eJmVersionQuery;
        } else if (Is(word, "-vexcmd") || Is(word, "-vexcmdoracle")) {
            v.jobMode |= OraBaseContext::eJmCommandTool;
        } else if (Is(word, "-snap")) {
            v.jobMode |= OraBaseContext::eJmSnapshot;
        } else if (Is(word, "-cdm")) {
            v.cdmBackup = true;
        } else if (std::strstr(word, "snapClone")) {
            v.jobMode |= c_modeSnapClone;
        } else if (Is(word, "-snaptape")) {
            v.jobMode |= OraBaseContext::eJmSnapToTape;
            v.jobMode |= c_modeSnapToTape;
        } else if (Is(word, "-chg")) {
            if (!(value = words.Next()))
                return false;
            // Only the number before a ":" counts.
            v.racInstanceNumber = WordNumber32(value);
        } else if (Is(word, "-tc")) {
            v.jobMode |= OraBaseContext::eJmTableBrowse;
        } else if (Is(word, "-tr")) {
            v.jobMode |= OraBaseContext::eJmTableRestore;
        } else if (Is(word, "-PREVIEW")) {
            v.jobMode |= OraBaseContext::eJmPreview;
        } else if (FXString::CompareNoCase(word, "-taskId") == 0) {
            if (!(value = words.Next()))
                return false;
            v.jobId = WordNumber64(value);
        } else if (Is(word, "-vss")) {
            v.jobMode |= OraBaseContext::eJmVss;
        } else if (Is(word, "-autodiscover")) {
            v.jobMode |= OraBaseContext::eJmAutoDiscover;
        } else if (Is(word, "-runcrosscheck")) {
            v.jobMode |= OraBaseContext::eJmScriptCrossCheck;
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
        } else if (Is(word, "-subTaskId")) {
            if (!(value = words.Next())) {
                ctxlog::Writer(-1, signature, __LINE__, "Failed to get subTaskId but -at is passed");
                return false;
            }
            v.subTaskId = WordNumber64(value);
        } else if (FXString::CompareNoCase(word, "-vhOffline") == 0) {
            ctxlog::Writer(0, signature, __LINE__, "VH is offline");
            v.vhOffline = true;
        } else if (Is(word, "-startTime")) {
            if (!(value = words.Next())) {
                ctxlog::Writer(-1, signature, __LINE__, "Failed to get startTime");
                return false;
            }
            v.startTime = WordNumber64(value);
        } else if (Is(word, "-dctm")) {
            v.appType = c_appTypeDocumentum;
        } else if (Is(word, "-forceDiskBackup")) {
            v.forceDiskBackup = true;
        }
    }
    return true;
}

}  // namespace oraagent
