#include "agent/OraAgentBase20.h"

#include <cstring>
#include <string>

#include "agent/AgentNames.h"
#include "agent/ArgWords.h"
#include "agent/ColonValue.h"
#include "agent/OraAgentBase20JobWords.h"
#include "common/OracleProp_t.h"
#include "context/ContextLog.h"
#include "contexts/RacContext.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "util/FXString.h"

namespace {

const char* const c_tag = "::ParseArgs";
const size_t c_vhHostNameSize = 257;

using oraagent::WordNumber32;
using oraagent::WordNumber64;

bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

}  // namespace

int OraAgentBase20::ParseArgs(int argc, char** argv)
{
    const char* const sig = __PRETTY_FUNCTION__;
    Ev().DebugLvl(c_tag, 3, "Enter");
    if (argc < 2)
        return -1;
    OraBaseContext& ctx = *m_context;
    bool vmNameTaken = false;

    ArgWords words(argc, argv);
    const char* word = nullptr;
    while ((word = words.Next()) != nullptr) {
        const char* value = nullptr;
        if (Is(word, "-vh")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetVHName(value);
        } else if (Is(word, "-vm")) {
            if (!(value = words.Next()))
                return -1;
            if (!vmNameTaken) {
                ctx.SetVMName(value);
                vmNameTaken = true;
            }
        } else if (Is(word, "-cn")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetClientName(value);
        } else if (FXString::CompareNoCase(word, "-vhOffline") == 0) {
            ctxlog::Writer(0, sig, __LINE__, "VH is offline");
            ctx.SetVHOffline(true);
        } else if (Is(word, "-jt")) {
            if (!(value = words.Next()))
                return -1;
            // A token that does not fit would be cut into another token; its
            // value stays out of the log either way.
            if (!ctx.SetJMToken(value)) {
                Ev().Error(c_tag, "the job-manager token is longer than %zu characters", DbContext::kJMTokenSize - 1);
                return -1;
            }
        } else if (Is(word, "-ms") || Is(word, "-numstreams")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetStreams(static_cast<int>(WordNumber64(value)));
        } else if (Is(word, "-cl")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetClientId(static_cast<unsigned int>(WordNumber32(value)));
        } else if (Is(word, "-sid")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetInstanceId(WordNumber32(value));
        } else if (Is(word, "-selonline")) {
            if (!(value = words.Next()))
                return -1;
            int streams = ctx.GetSelOnlineLogStreams();
            int group = ctx.GetSelOnlineLogArchGroupId();
            const bool valid = ColonValue::ReadSelOnline(value, streams, group, Ev(), c_tag);
            ctx.SetSelOnlineLogStreams(streams);
            ctx.SetSelOnlineLogArchGroupId(group);
            if (!valid)
                return -1;
        } else if (Is(word, "-bal")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetOraBkpMode(WordNumber32(value));
        } else if (Is(word, "-rcp")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetCopyPrec(WordNumber32(value));
        } else if (Is(word, "-t")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetBkpLevel(WordNumber32(value));
            if (ctx.GetBkpLevel() == KYBKPLEVEL_SEL_ONLINE_FULL) {
                Ev().Debug(c_tag, "Changed m_backupLevel from SEL_ONLINE_FULL to FULL.");
                ctx.SetBkpLevel(KYBKPLEVEL_FULL);
            }
        } else if (Is(word, "-restart")) {
            ctx.SetRestartMode(true);
        } else if (Is(word, "-rac")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetRacInstTokenId(static_cast<unsigned long>(static_cast<long>(WordNumber32(value))));
        } else if (Is(word, "-racOne") || Is(word, "-pm")) {
            if (!(value = words.Next()))
                return -1;
            // Only a RAC context knows these; any other context ignores them.
            auto* rac = dynamic_cast<RacContext*>(&ctx);
            if (rac && WordNumber32(value) != 0) {
                if (Is(word, "-racOne"))
                    rac->SetRacOneNode();
                else
                    rac->SetPolicyManagedRac();
            }
        } else if (Is(word, "-racins")) {
            if (!(value = words.Next()))
                return -1;
            if (!ctx.AllocateOracleProp() || !ctx.GetOracleProp()) {
                Ev().Debug(c_tag, "Cannot allocate for memory for OracleProp");
                return -1;
            }
            ctx.GetOracleProp()->m_sid = value;
        } else if (Is(word, "-snapJID")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetSnapJobId(WordNumber64(value));
        } else if (Is(word, "-d")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetQHHostName(value);
        } else if (Is(word, "-qh")) {
            if (!(value = words.Next()))
                return -1;
            std::string mangled;
            const int found = AgentNames::DataMoverHostName(value, mangled);
            if (found < 0) {
                Ev().Error(c_tag, "Query of data mover client [%s] failed", value);
                return -1;
            }
            if (found > 0)
                ctx.SetQHHostName(mangled);
        } else if (Is(word, "-sequence")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetGUISeqNum(WordNumber64(value));
        } else if (Is(word, "-df")) {
            m_dfOption = true;
        } else if (Is(word, "-lastscript")) {
            ctx.SetLastCrossCheckScript();
        } else if (Is(word, "-useKyNwSrv")) {
            if (ctx.AllocateContextPrivate())
                ctx.SetKySessionServerMode(true);
        } else if (Is(word, "-idxqh")) {
            if (!(value = words.Next()))
                return -1;
            ctx.AllocateContextPrivate();
            ctx.SetBkpIndexMangledQH(value);
        } else if (Is(word, "-subTaskId")) {
            if (!(value = words.Next()))
                return -1;
            if (!ctx.IsRacNonCtrlBrowse())
                ctx.SetSubTaskId(static_cast<unsigned long long>(WordNumber64(value)), false);
        } else if (Is(word, "-startTime")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetBackupStartTime(WordNumber64(value));
        } else if (Is(word, "-forceDiskBackup")) {
            if (!ctx.IsRacNonCtrlBrowse())
                ctx.SetForceDiskDump(true);
        } else if (Is(word, "-oscAppId")) {
            if (!(value = words.Next()))
                return -1;
            ctx.SetOscSubclientId(static_cast<unsigned long long>(WordNumber64(value)));
        } else if (Is(word, "-lognumth")) {
            if (!(value = words.Next())) {
                ctxlog::Writer(0, sig, __LINE__, "Invalid argument for lognumth");
                return -1;
            }
            ctx.SetNumOfLogsThreshold(static_cast<unsigned long>(WordNumber64(value)));
        } else if (Is(word, "-spaceth")) {
            if (!(value = words.Next())) {
                ctxlog::Writer(0, sig, __LINE__, "Invalid argument for spaceth");
                return -1;
            }
            ctx.SetLogSpaceThreshold(static_cast<unsigned long>(WordNumber64(value)));
        }
    }

    if ((ctx.GetJobMode() & OraBaseContext::eJmSnapToTape) && ctx.GetOraBkpMode() == OraBaseContext::c_bkpModeDefault)
        ctx.SetOraBkpMode(ctx.GetBkpLevel());
    return 0;
}

int OraAgentBase20::GetTrelvanBasePath(char* buffer, size_t size) { return AgentNames::TrelvanBasePath(buffer, size); }

int OraAgentBase20::GetServerName()
{
    char host[c_vhHostNameSize];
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
