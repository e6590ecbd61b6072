/*
 * Carries what the agents say to the control agent of command-line jobs, in the order callers use
 * it. ArgumentValueOk vets each value before the argument line is built. Elect decides through a
 * lock file which channel starts the agent. Start asks a host's remote-command service to run the
 * agent with that line and waits for one reply. QueryJobInfo attaches to the agent's own service
 * and asks for the job id and channel. Start closes its connection before it returns, while
 * QueryJobInfo hands its connection to the caller once attached.
 */
#include "agentshared/ControlAgentLink.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "common/ArgumentLine.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/files/OwnerOnlyFile.h"
#include "msg/CNSession/kysExecuteRemoteCommandType.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "net/OraControlAgentJobInfo_t.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"
#include "util/KyTime.h"

const char* const ControlAgentLink::c_servicePrefix = "KY_COMMANDID_";
const char* const ControlAgentLink::c_defaultBackupSet = "default";
const char* const ControlAgentLink::c_mediaParamsWord = " -kyorasbtparams ";
const char* const ControlAgentLink::c_userWord = " -u ";

namespace {

// The executable the remote-command service is asked to run.
const char* const c_controlAgentName = "Kelbrant";

// Fields of the remote-command start message: field, tag, field id.
const uint32_t c_remoteCommandMessageId = 0x09000111;
// Each field of the start message is set with its field number, tag and id, all under the one
// message id above.
struct RemoteField {
    uint32_t field;
    uint32_t tag;
    uint32_t id;
};
const RemoteField c_fieldExecutable = {2, 2, 0x790FDB};
const RemoteField c_fieldArguments = {3, 6, 0x0EA35C};
const RemoteField c_fieldValue1 = {1, 1, 0x747FE5};
const RemoteField c_fieldValue4 = {4, 10, 0x1FE53B};
const RemoteField c_fieldValue5 = {5, 11, 0x96188B};
const int64_t c_remoteValue4 = 1;

// One look can lose the race to create the lock; the second then finds the winner's lock.
const int c_electionLooks = 2;
const int c_startReplyTimeoutSec = 120;
const int c_disconnectTimeoutSec = 120;
const int c_querySendTimeoutSec = 10;
const int c_queryReplyTimeoutSec = 600;
const int c_msPerSecond = 1000;
// Holds the longest refusal: a 35-character name, a blank, a 35-character reason and the 26
// characters of the format's tail make 97 characters, under the 127 that fit.
const size_t c_refusalTextSize = 128;

const char c_optionMark = '-';
const char c_apostrophe = '\'';
const char c_blank = ' ';
const char* const c_quoteAndBackslash = "\"\\";

const char* const c_refusalFormat = "%s %s; no start request is sent";
const char* const c_refusedEmpty = "is empty";
const char* const c_refusedQuote = "holds a double quote or a backslash";
const char* const c_refusedBlank = "holds a blank";
const char* const c_refusedControl = "holds a control character";
const char* const c_refusedApostrophe = "holds an apostrophe";
const char* const c_refusedOption = "starts with \"-\"";

const char* ArgumentNameText(ControlAgentLink::ArgumentName name)
{
    switch (name) {
    case ControlAgentLink::eCommandId:
        return "Command id";
    case ControlAgentLink::eServerName:
        return "Varnhub server name";
    case ControlAgentLink::eSourceClient:
        return "Source client name";
    case ControlAgentLink::eDestinationClient:
        return "Destination client name";
    case ControlAgentLink::eInstanceName:
        return "Instance name";
    case ControlAgentLink::eBackupSetName:
        return "Backup set name";
    case ControlAgentLink::eTokenFile:
        return "Token file path (KyVexcmdTokenFile)";
    case ControlAgentLink::eMediaFile:
        return "Media parameters file path";
    case ControlAgentLink::eOsUser:
        return "OS user name";
    }
    // Reached only by a value outside the enumeration, since every named one returns above.
    return "Value";
}

// Why the value may not stand in the line; null when it may.
const char* Refusal(const std::string& value, bool quoted)
{
    // ArgumentLine alone decides whether the value may stand; the checks below only name a reason,
    // in a fixed order. A value with both a blank and a quote is refused for the quote, and
    // anything else refused is put down to a control character.
    if (!(quoted ? ArgumentLine::IsQuotable(value) : ArgumentLine::IsPlainWord(value))) {
        if (value.empty())
            return c_refusedEmpty;
        if (value.find_first_of(c_quoteAndBackslash) != std::string::npos)
            return c_refusedQuote;
        if (!quoted && value.find(c_blank) != std::string::npos)
            return c_refusedBlank;
        return c_refusedControl;
    }
    // These run only on values ArgumentLine accepted; the empty test keeps value[0] from being
    // read when an empty value is accepted as quotable.
    if (value.find(c_apostrophe) != std::string::npos)
        return c_refusedApostrophe;
    if (!value.empty() && value[0] == c_optionMark)
        return c_refusedOption;
    return nullptr;
}

}  // namespace

bool ControlAgentLink::ArgumentValueOk(ArgumentName name, const std::string& value, bool quoted, std::string& refusal)
{
    const char* why = Refusal(value, quoted);
    if (!why)
        return true;
    char text[c_refusalTextSize];
    std::snprintf(text, sizeof(text), c_refusalFormat, ArgumentNameText(name), why);
    refusal = text;
    return false;
}

ControlAgentLink::Election ControlAgentLink::Elect(const std::string& lockFile, int& error, std::string& refusal)
{
    error = 0;
    // A second look after a lost race to create it: the lock is there now.
    for (int look = 0; look < c_electionLooks; ++look) {
        // Peers make the lock writable by others (its mode is theirs too), so
        // only its owner and kind tell a lock of this session.
        if (OwnerOnlyFile::Open(lockFile, O_RDONLY, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_othersMayWrite,
                                refusal)
                .IsOpen())
            return eLockExists;
        // This is the errno of the failed Open. ENOENT means no file is there yet, so creation is
        // tried; any other errno is passed out in error with eLockForeign.
        if (errno != ENOENT) {
            error = errno;
            return eLockForeign;
        }
        if (OwnerOnlyFile::Create(lockFile, OwnerOnlyFile::eSharedFolder, c_lockFileMode, refusal).IsOpen())
            return eStarter;
        // EEXIST means another channel created the lock between the Open and the Create, so the
        // loop looks again.
        if (errno != EEXIST) {
            error = errno;
            return eLockRefused;
        }
    }
    // Both looks failed: the file exists, yet it never opened as this user's lock.
    error = EEXIST;
    return eLockForeign;
}

ControlAgentLink::StartAnswer
ControlAgentLink::Start(EvEvent& ev, const char* tag, const std::string& host, const std::string& line,
                        const std::function<void(const OraControlAgentCreateJob_t&)>& onCreateFailed)
{
    // unique_ptr frees the connection on every path out.
    std::unique_ptr<CKyNetwork> connection(new CKyNetwork());
    connection->Reset();

    CNSession::kysExecuteRemoteCommandType command;
    command.setstring(c_fieldExecutable.field, c_fieldExecutable.tag, c_controlAgentName, c_remoteCommandMessageId,
                      c_fieldExecutable.id);
    command.setstring(c_fieldArguments.field, c_fieldArguments.tag, line.c_str(), c_remoteCommandMessageId,
                      c_fieldArguments.id);
    command.setint64(c_fieldValue1.field, c_fieldValue1.tag, 0, c_remoteCommandMessageId, c_fieldValue1.id);
    command.setint64(c_fieldValue4.field, c_fieldValue4.tag, c_remoteValue4, c_remoteCommandMessageId,
                     c_fieldValue4.id);
    command.setint64(c_fieldValue5.field, c_fieldValue5.tag, 0, c_remoteCommandMessageId, c_fieldValue5.id);

    StartAnswer answer = eNotStarted;
    CXqError error = connection->Attach_RemoteCommand(host.c_str(), command, nullptr, nullptr, c_attachTimeoutSec);
    ORA_DEBUG(ev, tag, " after Attach_RemoteCommand remoteExecutableName=%s commandLineArgs=%s,HostName=%s",
              c_controlAgentName, line, host);
    // A failed attach leaves eNotStarted, but the disconnect below still runs.
    if (error.IsError()) {
        ORA_ERROR(ev, tag, "Attach_RemoteCommand %s failed with error %s", c_controlAgentName, error.AsString());
    } else {
        OraControlAgentCreateJob_t reply;
        kysDatabuf_v2 buffer;
        // The reply is read straight into reply, so the create-failed callback sees its texts
        // before FreeReceivedMessage releases them.
        buffer.setExternalBuffer(&reply, sizeof(reply));
        for (;;) {
            uint64_t msgType = 0;
            kysHostProtocolHeader header;
            bool timedOut = false;
            error = connection->ReceiveXDRMessage(msgType, buffer, header, 0, c_startReplyTimeoutSec, &timedOut);
            // A time-out only repeats the receive, with no limit on repeats; every other outcome
            // reads one message and leaves the loop by the break.
            if (timedOut)
                continue;
            // A receive error keeps eNotStarted.
            if (error.IsError()) {
                ORA_ERROR(ev, tag, "ReceivedXDRMessage from %s failed with error =%s\n", c_controlAgentName,
                          error.AsString());
            } else if (msgType == KELBRANT_CREAT_SUCCESS) {
                ORA_DEBUG(ev, tag, "Received KELBRANT_CREAT_SUCCESS");
                answer = eStarted;
            } else if (msgType == KELBRANT_CREAT_FAILED) {
                ORA_DEBUG(ev, tag, "Received KELBRANT_CREAT_FAILED");
                answer = eCreateFailed;
                if (onCreateFailed)
                    onCreateFailed(reply);
                connection->FreeReceivedMessage(msgType, buffer);
            } else {
                ORA_DEBUG(ev, tag, "Received Unknown msgType: %lu", static_cast<unsigned long>(msgType));
                answer = eUnexpectedReply;
                connection->FreeReceivedMessage(msgType, buffer);
            }
            break;
        }
    }
    // Disconnect runs whatever the outcome, a failed attach included; its failure is only logged.
    error = connection->Disconnect(c_disconnectTimeoutSec);
    if (error.IsError())
        ORA_DEBUG(ev, tag, "pKynwTempProc::Disconnect with %s failed :%s", c_controlAgentName, error.AsString());
    return answer;
}

ControlAgentLink::QueryStage ControlAgentLink::QueryJobInfo(EvEvent& ev, const char* tag, const std::string& host,
                                                            const std::string& service, const char* commandId,
                                                            int32_t subclientId, int64_t instanceId,
                                                            LastAttachPause lastPause,
                                                            std::unique_ptr<CKyNetwork>& session, JobInfo& info)
{
    // Reset first so that a caller's stale values never survive: an unanswered query leaves jobId
    // -1 and answered false.
    info = JobInfo();
    std::unique_ptr<CKyNetwork> connection(new CKyNetwork());
    bool attached = false;
    int waitedSec = 0;
    for (int attempt = 1; attempt <= c_attachAttempts; ++attempt) {
        ORA_DEBUG(ev, tag, "Connecting to Control Proc with hostname = %s, serviceName=%s", host, service);
        connection->Reset();
        CXqError error = connection->Attach_RemoteService(host.c_str(), service.c_str(), nullptr, c_attachTimeoutSec);
        if (!error.IsError()) {
            attached = true;
            break;
        }
        ORA_DEBUG(ev, tag, "attach to remote service failed with error %s\t\n", error.AsString());
        // Only pauses that are taken are counted. With 20 attempts and 10 seconds each, 19 pauses
        // give 190 seconds, or 200 with ePauseAfterLast, on top of up to 120 seconds per attach;
        // waitedSec logs only the pauses.
        if (attempt < c_attachAttempts || lastPause == ePauseAfterLast) {
            KyMilliSleep(c_attachRetrySec * c_msPerSecond);
            waitedSec += c_attachRetrySec;
        }
    }
    if (!attached) {
        ORA_DEBUG(ev, tag, "connection with Control Proc failed after %d secs) ", waitedSec);
        return eNotAttached;
    }
    ORA_DEBUG(ev, tag, "Connection with Control Proc was established \n");
    // The connection moves to the caller before the send, so the caller holds it even when
    // eNotSent is returned.
    session = std::move(connection);

    OraControlAgentJobInfo_t record;
    record.m_commandId = commandId;
    record.m_subclientId = subclientId;
    record.m_instanceId = instanceId;
    kysDatabuf_v2 request;
    request.setExternalBuffer(&record, sizeof(record));
    ORA_DEBUG(ev, tag, "Sending command %s to get job id", commandId);
    CXqError error = session->SendXDRMessage(ORA_MSG_CONTROL_JOB_INFO, request, 0, c_querySendTimeoutSec);
    if (error.IsError()) {
        ORA_ERROR(ev, tag, "SendXDRMessage for msgType %x failed with error %s\n",
                  static_cast<unsigned>(ORA_MSG_CONTROL_JOB_INFO), error.AsString());
        return eNotSent;
    }

    // The request record is reused as the reply buffer, cleared first.
    record.ClearForReply();
    kysDatabuf_v2 replyBuffer;
    replyBuffer.setExternalBuffer(&record, sizeof(record));
    uint64_t msgType = 0;
    kysHostProtocolHeader header;
    bool timedOut = false;
    error = session->ReceiveXDRMessage(msgType, replyBuffer, header, 0, c_queryReplyTimeoutSec, &timedOut);
    // Only the job-info record, whole, may be read as one: any other message
    // would leave its own values where the job id is read.
    if (timedOut) {
        ORA_ERROR(ev, tag, "Timed out while getting job id from Control Proc");
    } else if (!error.IsError() && msgType == ORA_MSG_CONTROL_JOB_INFO && header.payloadLength != 0 &&
               replyBuffer.getSize() == sizeof(record)) {
        info.answered = true;
        info.jobId = record.m_jobId;
        info.channelNumber = record.m_channelNumber;
        ORA_DEBUG(ev, tag, "Control agent answered job id %lld, channel %d", info.jobId, info.channelNumber);
    } else if (!error.IsError()) {
        ORA_ERROR(ev, tag, "Unexpected reply 0x%llx to the job-info query", static_cast<unsigned long long>(msgType));
    } else {
        ORA_ERROR(ev, tag, "ReceiveXDRMessage failed with err %s", error.AsString());
    }
    // The received message is freed on every reply outcome, a time-out included.
    session->FreeReceivedMessage(msgType, replyBuffer);
    // eSent is returned whatever came back: the caller tells an answer apart by info.answered.
    return eSent;
}
