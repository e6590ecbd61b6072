#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "agentshared/AgentFieldSizes.h"

class CKyNetwork;
class EvEvent;
struct OraControlAgentCreateJob_t;

// What both agent base classes say to the control agent of command-line
// jobs: the check of the values of its argument line, the election of the
// channel that starts it, the start request and the job-info query. The
// agents differ only in the texts they put in.
class ControlAgentLink {
public:
    // Words of the control agent's argument line and service, the same from
    // both agents.
    static const char* const c_servicePrefix;     // "KY_COMMANDID_", then the command id: service and lock file
    static const char* const c_defaultBackupSet;  // "default": the backup set of a restore that is not RAC
    static const char* const c_mediaParamsWord;   // " -kyorasbtparams ", then the media-parameter file
    static const char* const c_userWord;          // " -u ", then the Oracle user
    // Widths of the control agent's fields and of the argument line, the
    // terminator included: a longer service name is refused, a client name is
    // cut to its field.
    static constexpr size_t c_serviceFieldSize = 48;
    static constexpr size_t c_clientFieldSize = 257;
    static constexpr size_t c_argumentLineSize = 1024;
    // The job-manager token of the control agent's job: GetJobTokenFromControlProc
    // writes into a buffer of this size.
    static constexpr size_t c_jobTokenSize = agentfield::c_jobTokenSize;

    // The lock file's mode: the control agent of another user reads it.
    static constexpr mode_t c_lockFileMode = 0626;
    // The election's pauses: a channel that found another's lock first waits
    // for its starter; then every channel waits before it queries.
    static constexpr int c_electionWaitMs = 20000;
    static constexpr int c_queryPauseMs = 10000;
    // A query attaches to the control agent's service this often, each
    // attachment limited in time, with a pause between two.
    static constexpr int c_attachAttempts = 20;
    static constexpr int c_attachTimeoutSec = 120;
    static constexpr int c_attachRetrySec = 10;

    // The values of the control agent's argument line, as a refusal names them.
    enum ArgumentName {
        eCommandId,
        eServerName,
        eSourceClient,
        eDestinationClient,
        eInstanceName,
        eBackupSetName,
        eTokenFile,
        eMediaFile,
        eOsUser
    };
    // Checks a value of the control agent's argument line before the line is
    // built: placed with ArgumentLine::Quoted (or between a template's own
    // quotes) when `quoted`, else as it is. A quoted value must be
    // ArgumentLine::IsQuotable and an unquoted one a plain word
    // (ArgumentLine::IsPlainWord), so that the line means the same to any
    // splitter that honours double quotes. No value may hold an apostrophe or
    // start with "-": the control agent would read it as an option. When the
    // value is refused, `refusal` is the failure text: it names the value and
    // why, not the value itself.
    static bool ArgumentValueOk(ArgumentName name, const std::string& value, bool quoted, std::string& refusal);

    enum Election {
        eStarter,      // this channel created the lock file: it starts the agent
        eLockExists,   // another channel did, now or in an earlier session
        eLockRefused,  // the lock file could not be created; `error` tells why
        eLockForeign   // a file under the lock's name is no lock of this user's
    };
    // Creates the lock file exclusively (never through a link), empty. The
    // temporary directory is shared, so a lock that is there counts only when
    // it is a regular file of this user; `refusal` tells why another does not.
    static Election Elect(const std::string& lockFile, int& error, std::string& refusal);

    enum StartAnswer { eStarted, eCreateFailed, eUnexpectedReply, eNotStarted };
    // Asks the remote-command service of `host` to start the control agent
    // with `line` and awaits its one answer (time-outs are waited through).
    // The create-failed reply goes to `onCreateFailed` while its texts live.
    static StartAnswer Start(EvEvent& ev, const char* tag, const std::string& host, const std::string& line,
                             const std::function<void(const OraControlAgentCreateJob_t&)>& onCreateFailed);

    struct JobInfo {
        long long jobId = -1;
        int channelNumber = 0;
        bool answered = false;  // a job-info record came back
    };
    enum QueryStage { eNotAttached, eNotSent, eSent };
    // After a failed attach: whether the last of the attempts also pauses.
    enum LastAttachPause { eNoPauseAfterLast, ePauseAfterLast };
    // Attaches to the control agent's service (c_attachAttempts attempts, a
    // pause of c_attachRetrySec after each failed one but, unless `lastPause`
    // asks for it, the last), sends the job-info request and reads the reply, only when it is
    // the job-info record. `session` receives the attached connection.
    static QueryStage QueryJobInfo(EvEvent& ev, const char* tag, const std::string& host, const std::string& service,
                                   const char* commandId, int32_t subclientId, int64_t instanceId,
                                   LastAttachPause lastPause, std::unique_ptr<CKyNetwork>& session, JobInfo& info);
};
