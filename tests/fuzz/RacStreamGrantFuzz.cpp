// The job manager's stream grant of a RAC backup, as
// RacResourceUtil::LoadReservation reads it from the Varnhub server. The
// input's first line holds options ('l' the log phase, 'p' a preview, 'r'
// the server's procedure fails, 'x' the rest of the input is the server's
// answer as it is, a digit the number of entries the caller holds already);
// every further line is one grant of the job and phase: "instance client
// streams" (decimal, any 64-bit value). Whatever the server grants, the
// caller's entries stay first and unchanged, each node gets a count its
// 32-bit stream number holds, never a negative one widened, the counts add up
// to what the job's 32-bit stream count holds, and the answer fails exactly
// when no stream was granted or the grant could not be taken.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/EvMessageContainer.h"
#include "contexts/RacResourceUtil.h"
#include "event/EvEvent.h"
#include "msg/JobManager/GetOracleRACStreamInfoResp.h"
#include "msg/JobManager/OracleRACStreamInfo.h"
#include "sim/SimAppManager.h"
#include "sim/SimRac.h"
#include "sim/Simulation.h"

namespace {

const size_t c_maxInput = 16 * 1024;
const size_t c_maxLines = 256;
const int64_t c_jobId = 4321;
const int c_refusal = 5;
// The count of the phase the job is not in.
const int64_t c_otherPhase = 7;
const uint64_t c_callerIdBase = 900000;

using fuzz::Check;

struct Grant {
    int64_t instanceId;
    int64_t count;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    std::string options;
    std::string rest;
    fuzz::SplitFirstLine(data, size, options, rest);
    bool logPhase = false;
    bool preview = false;
    bool refused = false;
    bool raw = false;
    size_t callerEntries = 0;
    for (const char c : options) {
        if (c == 'l')
            logPhase = true;
        else if (c == 'p')
            preview = true;
        else if (c == 'r')
            refused = true;
        else if (c == 'x')
            raw = true;
        else if (c >= '0' && c <= '9')
            callerEntries = static_cast<size_t>(c - '0');
    }

    // The server's answer: the input as it is, or the grants as entries that
    // carry the other phase's count too, which must not be read.
    std::vector<Grant> grants;
    std::string answerText = rest;
    if (!raw) {
        typedef JobManager::GetOracleRACStreamInfoResp Resp;
        typedef JobManager::OracleRACStreamInfo Info;
        const std::vector<std::string> lines =
            fuzz::Lines(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), c_maxLines);
        CNMessageList entries;
        for (const std::string& line : lines) {
            const char* text = line.c_str();
            char* end = nullptr;
            const int64_t instanceId = std::strtoll(text, &end, 10);
            const int64_t clientId = std::strtoll(end, &end, 10);
            const int64_t count = std::strtoll(end, &end, 10);
            grants.push_back(Grant{instanceId, count});
            Info entry;
            entry.setint64(Info::c_jobField, Info::c_jobTag, c_jobId, Info::c_classCheck, Info::c_jobCheck);
            entry.setint64(Info::c_instanceField, Info::c_instanceTag, instanceId, Info::c_classCheck,
                           Info::c_instanceCheck);
            entry.setint64(Info::c_clientField, Info::c_clientTag, clientId, Info::c_classCheck, Info::c_clientCheck);
            entry.setint64(Info::c_dataGrantedField, Info::c_dataGrantedTag, logPhase ? c_otherPhase : count,
                           Info::c_classCheck, Info::c_dataGrantedCheck);
            entry.setint64(Info::c_logGrantedField, Info::c_logGrantedTag, logPhase ? count : c_otherPhase,
                           Info::c_classCheck, Info::c_logGrantedCheck);
            entries.push_back(entry);
        }
        Resp reply;
        reply.setlistobject(Resp::c_entriesField, Resp::c_entriesTag, entries, Resp::c_classCheck,
                            Resp::c_entriesCheck);
        Check(reply.serialize(answerText) == 0);
    }
    // A refusing server's answer is not taken, whatever it holds.
    sim::AppMgr().SetStoredProcedure(sim::SimRac::c_grantProcedure,
                                     [&answerText, refused](const std::string&, std::string& answer) {
                                         answer = answerText;
                                         return refused ? c_refusal : 0;
                                     });

    EvEvent event;
    std::unique_ptr<RacResourceUtil> util(new RacResourceUtil(!logPhase, logPhase, false));
    util->Init(&event, c_jobId, 0);
    std::vector<uint64_t> ids;
    std::vector<uint64_t> streams;
    for (size_t i = 0; i < callerEntries; ++i) {
        ids.push_back(c_callerIdBase + i);
        streams.push_back(i % 2);
    }
    const std::vector<uint64_t> callerIds = ids;
    const std::vector<uint64_t> callerStreams = streams;
    EvMessageContainer message;
    const int result = util->LoadReservation(ids, streams, message, preview);

    Check(result == 0 || result == -1);
    Check(ids.size() == streams.size() && ids.size() >= callerEntries);
    Check(std::vector<uint64_t>(ids.begin(), ids.begin() + callerEntries) == callerIds);
    Check(std::vector<uint64_t>(streams.begin(), streams.begin() + callerEntries) == callerStreams);
    Check(result == 0 || message.GetMessageID() == RacResourceUtil::c_msgNoGrant);
    Check(result != 0 || message.GetMessageID() == 0);
    Check(sim::Simulation::Get().Count(sim::call::App_ExecuteSP::executeStoredProcedure) == (preview ? 0u : 1u));

    // The grants of the job and phase, each as its signed 32-bit count.
    uint64_t asked = 0;
    for (const Grant& grant : grants) {
        const int32_t count = static_cast<int32_t>(grant.count);
        asked += count > 0 ? static_cast<uint64_t>(count) : 0;
    }
    const bool overLarge = asked > static_cast<uint64_t>(INT32_MAX);

    uint64_t total = 0;
    bool anyStreams = false;
    for (size_t i = 0; i < streams.size(); ++i) {
        anyStreams = anyStreams || streams[i] != 0;
        if (i < callerEntries)
            continue;
        Check(streams[i] <= static_cast<uint64_t>(INT32_MAX));
        total += streams[i];
    }
    Check(total <= static_cast<uint64_t>(INT32_MAX));
    if (preview || refused)
        Check(ids.size() == callerEntries);
    // Nothing granted fails, but for the preview of a log phase.
    const bool taken = raw ? ids.size() > callerEntries : !overLarge;
    if (!refused && (preview || taken))
        Check((result == 0) == (anyStreams || (preview && logPhase)));

    if (preview || refused || raw)
        return 0;
    // The grants in order, refused whole only when they add up beyond the
    // stream count.
    if (overLarge) {
        Check(result == -1 && ids.size() == callerEntries);
        return 0;
    }
    Check(ids.size() == callerEntries + grants.size());
    for (size_t i = 0; i < grants.size(); ++i) {
        const int32_t count = static_cast<int32_t>(grants[i].count);
        Check(ids[callerEntries + i] == static_cast<uint64_t>(grants[i].instanceId));
        Check(streams[callerEntries + i] == (count > 0 ? static_cast<uint64_t>(count) : 0));
    }
    return 0;
}
