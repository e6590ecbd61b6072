/*
 * Plays the control agent for channel tests. It listens on a service, accepts one session per
 * expected query and reads every job-info query before answering any. It then answers each session
 * in accept order with the job id and channel numbers 1, 2 and so on. Last, it waits for one more
 * receive per session before they close. The start-line helpers split an argument line into words
 * and pair each option with its value.
 */
#include "net/standin/ControlAgentPeer.h"

#include <cstdlib>
#include <memory>

#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/OraControlAgentJobInfo_t.h"
#include "net/kysDatabuf_v2.h"
#include "util/CommandLineToArgv.h"

namespace controlpeer {

namespace {

// RunPeer's return codes, one for each stage that can fail; 0 means every query was answered. A
// failed ReplyAttach also counts as an accept failure.
const int c_peerFailedListen = 1;
const int c_peerFailedAccept = 2;
const int c_peerFailedReceive = 3;
const int c_peerFailedSend = 4;

const char* const c_lineSeparators = " ";
const char c_optionMark = '-';

bool IsOption(const std::string& word) { return !word.empty() && word[0] == c_optionMark; }

}  // namespace

std::vector<std::string> ReadStartLineWords(const std::string& line)
{
    int count = 0;
    // A null array or a count of 0 gives an empty list.
    char** words = CommandLineToArgv(line.c_str(), &count, c_lineSeparators);
    std::vector<std::string> out;
    for (int i = 0; words && i < count; ++i)
        out.push_back(words[i]);
    std::free(words);
    return out;
}

std::multimap<std::string, std::string> ReadStartLineOptions(const std::string& line)
{
    const std::vector<std::string> words = ReadStartLineWords(line);
    std::multimap<std::string, std::string> options;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!IsOption(words[i]))
            continue;
        // An option takes the next word only when there is one and it is not an option itself. For
        // example, "-a -b x" gives -a with an empty value and -b with x, and x is then skipped.
        // The multimap keeps repeats, so "-a 1 -a 2" yields two entries.
        const bool valued = i + 1 < words.size() && !IsOption(words[i + 1]);
        options.emplace(words[i], valued ? words[i + 1] : std::string());
        if (valued)
            ++i;
    }
    return options;
}

int RunPeer(const PeerOptions& options, const std::function<void(const std::string&)>& record,
            const std::function<void()>& listening)
{
    CKyNetwork listener;
    if (listener.Listen(options.service.c_str(), CSessionPort(), 0).IsError())
        return c_peerFailedListen;
    if (listening)
        listening();
    // Every query is read before any is answered, as the control agent
    // answers once its job exists: no channel learns the job before all of
    // them have asked. Sessions stay open until the peer ends, as a channel
    // keeps its session for the job.
    std::vector<std::unique_ptr<CKyNetwork>> sessions;
    for (int channel = 1; channel <= options.queries; ++channel) {
        std::unique_ptr<CKyNetwork> session(new CKyNetwork());
        // Any failure ends the peer at once; the sessions accepted so far are destroyed with the
        // vector.
        if (listener.Accept(session.get(), options.waitSec).IsError() ||
            session->ReplyAttach(options.waitSec).IsError())
            return c_peerFailedAccept;
        OraControlAgentJobInfo_t info;
        kysDatabuf_v2 in;
        // The query is decoded straight into info. Its command id points at text kept by `in`, so
        // it is read before FreeReceivedMessage and not after.
        in.setExternalBuffer(&info, sizeof(info));
        uint64_t type = 0;
        kysHostProtocolHeader header;
        if (session->ReceiveXDRMessage(type, in, header, 0, options.waitSec).IsError() ||
            type != ORA_MSG_CONTROL_JOB_INFO)
            return c_peerFailedReceive;
        if (record)
            record("query " + std::string(info.m_commandId ? info.m_commandId : "") + " subclient " +
                   std::to_string(info.m_subclientId) + " instance " + std::to_string(info.m_instanceId) + " channel " +
                   std::to_string(channel));
        session->FreeReceivedMessage(type, in);
        sessions.push_back(std::move(session));
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        OraControlAgentJobInfo_t reply;
        reply.m_jobId = options.jobId;
        // Channel numbers follow accept order, starting at 1.
        reply.m_channelNumber = static_cast<int32_t>(i + 1);
        kysDatabuf_v2 out;
        CXqError sent;
        // With replyType set, an empty buffer is sent under that type in place of the record.
        if (options.replyType != 0) {
            sent = sessions[i]->SendXDRMessage(options.replyType, out, 0, options.waitSec);
        } else {
            out.setExternalBuffer(&reply, sizeof(reply));
            sent = sessions[i]->SendXDRMessage(ORA_MSG_CONTROL_JOB_INFO, out, 0, options.waitSec);
        }
        if (sent.IsError())
            return c_peerFailedSend;
    }
    // The channels read their answers before the sessions end with the peer.
    for (auto& session : sessions) {
        uint64_t type = 0;
        kysDatabuf_v2 in;
        kysHostProtocolHeader header;
        // The outcome is ignored. This receive only waits for the channel to end its side or for
        // waitSec to pass, and it does not change the return value of 0.
        session->ReceiveXDRMessage(type, in, header, 0, options.waitSec);
    }
    return 0;
}

}  // namespace controlpeer
