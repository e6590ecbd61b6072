/*
 * Builds the option line that starts the agent for an Oracle job from the context's job-mode bits,
 * ids and settings, and stores it in the fixed buffer m_clientCmdLine, which CommandLineToArgv
 * later splits on blanks; FillCommandLineArgs must therefore run first. While building,
 * FillCommandLineArgs may add the VSS bit to the job mode itself, so the context's mode can change
 * as a side effect. GetConfigureChannelParamFile separately builds the channel parameter file name
 * from the temp path and the job id.
 */
#include "context/OraBaseContext.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "appmgr/OracleBackpack.h"
#include "common/ArgumentLine.h"
#include "common/EvMessageContainer.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/SystemWords.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "info/KyPaths.h"
#include "util/CommandLineToArgv.h"

namespace {

// The option words, as the agent's option parsing reads them back.
const char* const c_wordBackup = systemword::c_backupWord;
// Each option word starts with a blank, so plain concatenation keeps options apart; words that
// take a value also end with one, while bare flags do not.
const char* const c_wordJobMode = " -jm ";
const char* const c_wordAppId = " -a ";
const char* const c_wordClient = " -cl ";
const char* const c_wordInstance = " -ins ";
const char* const c_wordAppType = " -at ";
const char* const c_wordBackupMode = " -bal ";
const char* const c_wordLevel = " -t ";
const char* const c_wordCopyPrec = " -rcp ";
const char* const c_wordStreams = " -ms ";
const char* const c_wordData = " -data";
const char* const c_wordLogs = " -logs";
const char* const c_wordCtrlPhase = " -p 1";
const char* const c_wordDataPhase = " -p 2";
const char* const c_wordTablePhase = " -p 3";
const char* const c_wordDatafiles = " -df";
const char* const c_wordCommandTool = " -vexcmdoracle";
const char* const c_wordSnap = " -snap";
const char* const c_wordVss = " -vss";
const char* const c_wordTableRestore = " -tr";
const char* const c_wordSnapClone = " -snapClone";
const char* const c_wordTableBrowse = " -tc";
const char* const c_wordPreview = " -PREVIEW";
const char* const c_formatStartTime = " -startTime %lld";
const char* const c_formatOscAppId = " -oscAppId %lu";
const char* const c_formatSubTaskId = " -subTaskId %llu ";
const char* const c_wordSessionServer = "  -useKyNwSrv";
const char* const c_wordVhOffline = " -vhOffLine";

// Appended to the temp path with the job id; job 42 gives "<temp>/ora_channel_42".
const char* const c_channelFileFormat = "/ora_channel_%lld";
const char* const c_tempDirFailed = "Failed to Get Temp Directory";

// Formats one signed value through a 128-byte scratch buffer, so the format must take exactly one
// long long; longer output is cut by snprintf.
std::string Number(const char* format, long long value)
{
    char scratch[128];
    std::snprintf(scratch, sizeof(scratch), format, value);
    return scratch;
}

// Same as Number, for a format that takes one unsigned long long.
std::string Unsigned(const char* format, unsigned long long value)
{
    char scratch[128];
    std::snprintf(scratch, sizeof(scratch), format, value);
    return scratch;
}

}  // namespace

TAVError OraBaseContext::FillCommandLineArgs()
{
    const OperationFailures op("OraBaseContext::FillCommandLineArgs", "TAVError OraBaseContext::FillCommandLineArgs()",
                               ctxfail::c_subclientOption);
    ORA_DEBUG(Ev(), op.Tag(), "enter");
    // Emptied first so that every early failure below leaves an empty line rather than a previous
    // job's line.
    m_clientCmdLine[0] = '\0';

    // The token stands unquoted among the options: one that is no plain word
    // would split into further options when the line is read back, or split
    // otherwise under another splitter.
    const std::string token = GetJMToken();
    if (!token.empty() && !ArgumentLine::IsPlainWord(token))
        return op.Failure(ORA_MAKE_STRING(
            "Job-manager token holds a blank, a quote, a backslash or a control character; no command line "
            "is built"));

    unsigned long long mode = GetJobMode();
    std::string line;
    if (mode & eJmBackup)
        line += c_wordBackup;
    // The mode is written as its raw number, before the VSS decision further down can add a bit to
    // it.
    line += c_wordJobMode + Unsigned("%llu", mode);
    // Written as "fendral:subclient", for example " -a 3:17".
    line += c_wordAppId + Number("%lld", GetFendralId()) + ":" + Number("%lld", GetSubclientId());
    line += c_wordClient + Unsigned("%llu", GetClientId());
    line += c_wordInstance + Number("%lld", GetInstanceId());
    line += c_wordAppType + Number("%lld", static_cast<int>(GetAppType()));
    line += c_jobIdWord + Number("%lld", GetJobId());
    // Remembers where the token starts so that only the logged copy can mask it.
    size_t tokenAt = std::string::npos;
    if (!token.empty()) {
        line += c_jobTokenWord;
        tokenAt = line.size();
        line += token;
    }
    if (mode & eJmBackup) {
        line += c_wordBackupMode + Number("%lld", m_oraBkpMode);
        line += c_wordLevel + Number("%lld", m_backupLevel);
    }
    if (mode & eJmRestore)
        line += c_wordCopyPrec + Number("%lld", m_copyPrec);
    line += c_wordStreams + Number("%lld", GetStreams());

    // Only one phase word is written: data wins over logs if both bits are set.
    if (mode & eJmDataPhase)
        line += c_wordData;
    else if (mode & eJmLogsPhase)
        line += c_wordLogs;
    // Likewise control restore wins over data restore, which wins over table restore.
    if (mode & eJmCtrlRestorePhase)
        line += c_wordCtrlPhase;
    else if (mode & eJmDataRestorePhase)
        line += c_wordDataPhase;
    else if (mode & eJmTableRestore)
        line += c_wordTablePhase;
    if ((mode & eJmRestore) && m_datafileRestore)
        line += c_wordDatafiles;
    if (mode & eJmCommandTool)
        line += c_wordCommandTool;
    if (mode & eJmSnapshot) {
        line += c_wordSnap;
        // The " -jm" value above was written before this decision; a later
        // call carries the VSS bit there too.
        if (mode & eJmBackup) {
            // Stays false when there is no backpack, so " -vss" then appears only if the mode
            // already held the VSS bit.
            bool allowVss = false;
            // The VSS bit changes how the peer runs the snapshot; a failed read
            // would silently send a line without it.
            OracleBackpack* subclient = GetOracleBackpack();
            if (subclient) {
                if (TAVError e =
                        op.Read(subclient->isAllowVssForSnapbackup(allowVss, nullptr), "isAllowVssForSnapbackup");
                    e.IsError())
                    return e;
            }
            if (allowVss) {
                ORA_DEBUG(Ev(), op.Tag(), "Doing VSS backup");
                AddJobMode(eJmVss);
                // Re-read so the VSS check below sees the bit just added.
                mode = GetJobMode();
            }
        }
        if (mode & eJmVss)
            line += c_wordVss;
        if (mode & eJmTableRestore)
            line += c_wordTableRestore;
        if (mode & eJmSnapClone)
            line += c_wordSnapClone;
    }
    if (mode & eJmTableBrowse)
        line += c_wordTableBrowse;
    if (mode & eJmPreview)
        line += c_wordPreview;
    // Start time, OSC app id and sub-task id are written only when nonzero.
    if (GetBackupStartTime() != 0)
        line += Number(c_formatStartTime, GetBackupStartTime());
    const unsigned long long oscSubclientId = GetOscLogBackupSweepObj().m_oscSubclientId;
    if (oscSubclientId != 0)
        line += Unsigned(c_formatOscAppId, oscSubclientId);
    if (GetSubTaskId() != 0)
        line += Unsigned(c_formatSubTaskId, GetSubTaskId());
    if (IsUseKySessionServerMode())
        line += c_wordSessionServer;
    if (IsVHOffline())
        line += c_wordVhOffline;

    // Uses >= because the terminating NUL needs one more byte: a 1024-byte buffer holds at most
    // 1023 characters, and the memcpy below copies that NUL too.
    if (line.size() >= sizeof(m_clientCmdLine))
        return op.Failure(ORA_MAKE_STRING("Client command line of %zu characters is longer than %zu", line.size(),
                                          sizeof(m_clientCmdLine) - 1));
    std::memcpy(m_clientCmdLine, line.c_str(), line.size() + 1);

    // The token is masked only in this copy; m_clientCmdLine keeps the real value.
    std::string logged = line;
    if (tokenAt != std::string::npos)
        logged.replace(tokenAt, token.size(), systemword::c_hiddenToken);
    ORA_DEBUG(Ev(), op.Tag(), "m_clientCommandLine = [%s]", logged);
    return TAVError::Success();
}

// Splits the stored line on blanks; the plain-word check on the token keeps it a single argument.
char** OraBaseContext::CommandLineToArgv(int& count) { return ::CommandLineToArgv(m_clientCmdLine, &count, " "); }

TAVError OraBaseContext::GetConfigureChannelParamFile(char* buffer, size_t length)
{
    const OperationFailures op("OraBaseContext::GetConfigureChannelParamFile",
                               "TAVError OraBaseContext::GetConfigureChannelParamFile(char*, size_t)");
    // A nonzero answer means no temp path; the failure carries the temp-directory message id and
    // is not reported.
    if (GetTrelvanBaseTempPath(buffer, length) != 0) {
        EvMessageContainer message;
        message.SetMessageID(c_evTempDirFailed, true);
        return op.UnreportedMessage(message, c_tempDirFailed);
    }
    const size_t used = std::strlen(buffer);
    const int appended = std::snprintf(buffer + used, length - used, c_channelFileFormat, GetJobId());
    // A negative result is an output error and one at or above the room left means the name was
    // cut; either way the buffer is emptied.
    if (appended < 0 || static_cast<size_t>(appended) >= length - used) {
        // A cut name would point the channels at another job's file.
        buffer[0] = '\0';
        return op.Unreported(ORA_MAKE_STRING("Channel parameter file name does not fit in %zu bytes", length));
    }
    return TAVError::Success();
}
