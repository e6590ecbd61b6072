/*
 * Reads the job's command-line options into an existing context and supplies helpers for host and
 * path names. ParseArgs runs the shared ReadJobWords loop with a ContextOptions reader. Takes
 * selects the shared settings stored here, Set writes them through the context's setters, and Own
 * handles this agent's own words, taking their values from the ArgWords cursor. The job mode is
 * already in the context, so some options consult it. After the loop, one rule fills the Oracle
 * backup mode from the backup level.
 */
#include "agent/OraAgentBase20.h"

#include <cstring>
#include <string>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentWords.h"
#include "agentshared/ColonValue.h"
#include "agentshared/JobWords.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "contexts/RacContext.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "util/FXString.h"

namespace {

const char* const c_tag = "::ParseArgs";

using oraagent::ArgWords;
using oraagent::JobSetting;
using oraagent::JobWordValue;

bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

// The options that go into the job's context. The job words and the options
// that decide the job mode were read by the context factory; its own words are
// those the older agent does not know or reads otherwise ("-vm" keeps the
// first name here, "-sid" is the instance, not the source instance, "-racins"
// replaces the name).
class ContextOptions : public oraagent::NumberWordReader {
public:
    // dfOption is bound to the agent's flag, so the DfFlag setting writes straight into the agent.
    ContextOptions(OraBaseContext& ctx, bool& dfOption, EvEvent& event, const char* signature)
        : NumberWordReader(event, c_tag), m_ctx(ctx), m_dfOption(dfOption), m_event(event), m_signature(signature)
    {}

    bool Takes(JobSetting setting) const override
    {
        switch (setting) {
        case JobSetting::ServerName:
        case JobSetting::ClientName:
        case JobSetting::JobManagerToken:
        case JobSetting::Streams:
        case JobSetting::ClientId:
        case JobSetting::SelectiveOnline:
        case JobSetting::OraBackupMode:
        case JobSetting::CopyPrecedence:
        case JobSetting::BackupLevel:
        case JobSetting::Restart:
        case JobSetting::RacToken:
        case JobSetting::RacOneNode:
        case JobSetting::PolicyManagedRac:
        case JobSetting::SnapJobId:
        case JobSetting::DataMoverHost:
        case JobSetting::DfFlag:
            return true;
        default:
            return false;
        }
    }

    // Returns false only for an oversized token or an invalid selective-online value, either of
    // which ends the parse.
    bool Set(JobSetting setting, const JobWordValue& value) override
    {
        OraBaseContext& ctx = m_ctx;
        switch (setting) {
        case JobSetting::ServerName:
            ctx.SetVHName(value.text);
            break;
        case JobSetting::ClientName:
            ctx.SetClientName(value.text);
            break;
        case JobSetting::JobManagerToken:
            // A token that does not fit would be cut into another token; its
            // value stays out of the log either way.
            if (!ctx.SetJMToken(value.text)) {
                ORA_ERROR(m_event, c_tag, "the job-manager token is longer than %zu characters",
                          DbContext::kJMTokenSize - 1);
                return false;
            }
            break;
        case JobSetting::Streams:
            ctx.SetStreams(static_cast<int>(value.number));
            break;
        case JobSetting::ClientId:
            ctx.SetClientId(static_cast<unsigned int>(value.number));
            break;
        case JobSetting::SelectiveOnline: {
            // The current values go in as defaults, and whatever comes back is stored even when
            // the text was invalid; the result only decides whether parsing goes on.
            int streams = ctx.GetSelOnlineLogStreams();
            int group = ctx.GetSelOnlineLogArchGroupId();
            const bool valid = ColonValue::ReadSelOnline(value.text, streams, group, m_event, c_tag);
            ctx.SetSelOnlineLogStreams(streams);
            ctx.SetSelOnlineLogArchGroupId(group);
            return valid;
        }
        case JobSetting::OraBackupMode:
            ctx.SetOraBkpMode(static_cast<int>(value.number));
            break;
        case JobSetting::CopyPrecedence:
            ctx.SetCopyPrec(static_cast<int>(value.number));
            break;
        case JobSetting::BackupLevel:
            ctx.SetBkpLevel(static_cast<int>(value.number));
            break;
        case JobSetting::Restart:
            ctx.SetRestartMode(true);
            break;
        case JobSetting::RacToken:
            ctx.SetRacInstTokenId(static_cast<unsigned long>(value.number));
            break;
        case JobSetting::RacOneNode:
        // A zero value leaves the context unchanged and does not clear a flag set earlier.
        case JobSetting::PolicyManagedRac: {
            // Only a RAC context knows these; any other context ignores them.
            auto* rac = dynamic_cast<RacContext*>(&ctx);
            if (rac && value.number != 0) {
                if (setting == JobSetting::RacOneNode)
                    rac->SetRacOneNode();
                else
                    rac->SetPolicyManagedRac();
            }
            break;
        }
        case JobSetting::SnapJobId:
            ctx.SetSnapJobId(value.number);
            break;
        case JobSetting::DataMoverHost:
            ctx.SetQHHostName(value.text);
            break;
        case JobSetting::DfFlag:
            m_dfOption = true;
            break;
        default:
            break;
        }
        return true;
    }

    // Unknown words return true and are skipped; a word whose value is missing at the end of the
    // line fails the parse.
    bool Own(const char* word, ArgWords& words) override
    {
        OraBaseContext& ctx = m_ctx;
        const char* value = nullptr;
        if (Is(word, agentword::c_vmWord)) {
            if (!(value = words.Next()))
                return false;
            // A repeated vm word still consumes its value but keeps the first name.
            if (!m_vmNameTaken) {
                ctx.SetVMName(value);
                m_vmNameTaken = true;
            }
        } else if (FXString::CompareNoCase(word, agentword::c_serverOfflineWord) == 0) {
            ORA_LOG(0, m_signature, "VH is offline");
            ctx.SetVHOffline(true);
        } else if (Is(word, agentword::c_sidWord)) {
            if (!(value = words.Next()))
                return false;
            int instanceId = 0;
            // A value that does not parse leaves the instance id as it was.
            if (Number32(word, value, instanceId))
                ctx.SetInstanceId(instanceId);
        } else if (Is(word, agentword::c_racInstanceWord)) {
            if (!(value = words.Next()))
                return false;
            // Allocation is requested for every racins word; the value then replaces whatever SID
            // the property block held.
            if (!ctx.AllocateOracleProp() || !ctx.GetOracleProp()) {
                ORA_DEBUG(m_event, c_tag, "Cannot allocate for memory for OracleProp");
                return false;
            }
            ctx.GetOracleProp()->m_sid = value;
        } else if (Is(word, agentword::c_sequenceWord)) {
            if (!(value = words.Next()))
                return false;
            long long sequence = 0;
            if (Number64(word, value, sequence))
                ctx.SetGUISeqNum(sequence);
        } else if (Is(word, "-lastscript")) {
            ctx.SetLastCrossCheckScript();
        } else if (Is(word, "-useKyNwSrv")) {
            // Session-server mode is set only when the private part of the context could be
            // allocated.
            if (ctx.AllocateContextPrivate())
                ctx.SetKySessionServerMode(true);
        } else if (Is(word, "-idxqh")) {
            if (!(value = words.Next()))
                return false;
            ctx.AllocateContextPrivate();
            ctx.SetBkpIndexMangledQH(value);
        } else if (Is(word, agentword::c_subTaskIdWord)) {
            if (!(value = words.Next()))
                return false;
            long long subTaskId = 0;
            // On a RAC non-control browse the value is consumed but never stored as the sub-task
            // id.
            if (!ctx.IsRacNonCtrlBrowse() && Number64(word, value, subTaskId))
                ctx.SetSubTaskId(static_cast<unsigned long long>(subTaskId), false);
        } else if (Is(word, agentword::c_startTimeWord)) {
            if (!(value = words.Next()))
                return false;
            long long startTime = 0;
            if (Number64(word, value, startTime))
                ctx.SetBackupStartTime(startTime);
        } else if (Is(word, agentword::c_forceDiskBackupWord)) {
            // The same rule keeps a non-control browse from forcing a disk dump.
            if (!ctx.IsRacNonCtrlBrowse())
                ctx.SetForceDiskDump(true);
        } else if (Is(word, "-oscAppId")) {
            if (!(value = words.Next()))
                return false;
            long long oscSubclientId = 0;
            if (Number64(word, value, oscSubclientId))
                ctx.SetOscSubclientId(static_cast<unsigned long long>(oscSubclientId));
        } else if (Is(word, "-lognumth")) {
            // Both thresholds fail the parse with a log line when the value is missing; a
            // non-numeric value leaves the threshold unset.
            if (!(value = words.Next())) {
                ORA_LOG(0, m_signature, "Invalid argument for lognumth");
                return false;
            }
            long long threshold = 0;
            if (Number64(word, value, threshold))
                ctx.SetNumOfLogsThreshold(static_cast<unsigned long>(threshold));
        } else if (Is(word, "-spaceth")) {
            if (!(value = words.Next())) {
                ORA_LOG(0, m_signature, "Invalid argument for spaceth");
                return false;
            }
            long long threshold = 0;
            if (Number64(word, value, threshold))
                ctx.SetLogSpaceThreshold(static_cast<unsigned long>(threshold));
        }
        return true;
    }

private:
    OraBaseContext& m_ctx;
    bool& m_dfOption;
    EvEvent& m_event;
    const char* m_signature;
    bool m_vmNameTaken = false;
};

}  // namespace

int OraAgentBase20::ParseArgs(int argc, char** argv)
{
    ORA_DEBUG_LVL(Ev(), c_tag, 3, "Enter");
    // At least one word must follow the program name; otherwise the call returns -1 without
    // touching the context.
    if (argc < 2)
        return -1;
    OraBaseContext& ctx = *m_context;
    ContextOptions options(ctx, m_dfOption, Ev(), __PRETTY_FUNCTION__);
    if (!oraagent::ReadJobWords(argc, argv, options, Ev(), c_tag))
        return -1;

    // A snap-to-tape job whose Oracle backup mode was left at the default takes the backup level
    // as its mode: level 1 gives mode 1. This runs after the loop, so the order of the two options
    // does not matter.
    if ((ctx.GetJobMode() & OraBaseContext::eJmSnapToTape) && ctx.GetOraBkpMode() == OraBaseContext::c_bkpModeDefault)
        ctx.SetOraBkpMode(ctx.GetBkpLevel());
    return 0;
}

int OraAgentBase20::GetTrelvanBasePath(char* buffer, size_t size) { return AgentNames::TrelvanBasePath(buffer, size); }

int OraAgentBase20::GetServerName()
{
    char host[AgentNames::c_hostNameSize];
    // The buffer is zeroed first. On failure the context keeps its previous server name.
    std::memset(host, 0, sizeof(host));
    if (KYPlatformInfo().getDunmereVHHostName(host, sizeof(host)) != 0)
        return -1;
    m_context->SetVHName(host);
    return 0;
}

int OraAgentBase20::GetMachineName(char* buffer, size_t size, const char* name)
{
    return AgentNames::MachineName(buffer, size, name);
}

int OraAgentBase20::ParseNameList(int count, const char* text, const char* const* names, char** values,
                                  size_t valueSize)
{
    return AgentNames::ParseNameList(count, text, names, values, valueSize);
}
