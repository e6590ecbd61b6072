/*
 * Reserves streams for a RAC job's nodes and reads back what the server granted, both through
 * stored procedures. DoReservation runs the data and log allocations unless they are skipped. It
 * then sends one entry for each node in m_streamAllocation that asks for any stream, carrying the
 * job id, instance, client and both counts. LoadReservation asks for the grants of one phase, data
 * unless m_skipData is set, and appends each granted instance and its count to the caller's
 * vectors; it fails when no stream at all is granted. Both return 0 on success and -1 on failure,
 * and only LoadReservation marks the message with c_msgNoGrant when it fails.
 */
#include "contexts/RacResourceUtil.h"

#include <cstdint>

#include "appmgr/App_ExecuteSP.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "msg/JobManager/AddOracleRACStreamInfoReq.h"
#include "msg/JobManager/AddOracleRACStreamInfoResp.h"
#include "msg/JobManager/GetOracleRACStreamInfoReq.h"
#include "msg/JobManager/GetOracleRACStreamInfoResp.h"
#include "msg/JobManager/OracleRACStreamInfo.h"

namespace {

// One node's entry, used both to build the reservation list and to read the granted entries back.
typedef JobManager::OracleRACStreamInfo Info;

const unsigned int c_reserveProcedure = 0x15A8753B;
const unsigned int c_grantProcedure = 0x15E56630;
const int64_t c_grantQueryKind = 2;
// Sent as the phase of the grant query: c_grantPhaseData when the data phase runs (m_skipData
// false), c_grantPhaseLog otherwise.
const int64_t c_grantPhaseData = 1;
const int64_t c_grantPhaseLog = 0;
// The job's stream count is a signed 32-bit value.
const int32_t c_maxTotalStreams = INT32_MAX;

// Whether a failed procedure's answer carries the server's error object; the
// object itself means nothing to the agent.
template <typename Resp>
bool AnswerCarriesError(const std::string& answer)
{
    Resp reply;
    // False when the answer does not parse or lacks the error field; the result only decides
    // whether an extra log line is written.
    return reply.unserialize(answer) == 0 && reply.isSet(Resp::c_errorField, Resp::c_classCheck, Resp::c_errorCheck);
}

}  // namespace

int RacResourceUtil::DoReservation(const std::vector<KyOracleRacInstance>& nodes, EvMessageContainer& message,
                                   const bool& preview)
{
    const OperationFailures op("RacResourceUtil::DoReservation",
                               "int RacResourceUtil::DoReservation(const std::vector<KyOracleRacInstance>&, "
                               "EvMessageContainer&, const bool&)");
    typedef JobManager::AddOracleRACStreamInfoReq Req;
    ORA_DEBUG(Ev(), op.Tag(), "Enter...");
    // A failure in either allocation ends the reservation before anything is sent.
    if (!m_skipData && AllocateDataInstances(nodes, message) != 0)
        return -1;
    if (!m_skipLog && AllocateLogInstances(nodes, message) != 0)
        return -1;

    // Ids go out whole: the server's ids are 64-bit.
    CNMessageList entries;
    for (const auto& entry : m_streamAllocation) {
        const StreamAlloc& streams = entry.second;
        // A node that asks for no stream in either phase is left out of the request.
        if (streams.dataStreams == 0 && streams.logStreams == 0)
            continue;
        ORA_DEBUG(Ev(), op.Tag(), "Adding instance: %lu, client id: %lu, datastream: %d, logstream: %d",
                  entry.first.instanceId, entry.first.clientId, streams.dataStreams, streams.logStreams);
        // In preview the entries are only logged and none is added, so the list stays empty.
        if (preview) {
            ORA_DEBUG(Ev(), op.Tag(), "preview, no reservation");
            continue;
        }
        Info info;
        info.setint64(Info::c_jobField, Info::c_jobTag, m_jobId, Info::c_classCheck, Info::c_jobCheck);
        info.setint64(Info::c_instanceField, Info::c_instanceTag, static_cast<int64_t>(entry.first.instanceId),
                      Info::c_classCheck, Info::c_instanceCheck);
        info.setint64(Info::c_clientField, Info::c_clientTag, static_cast<int64_t>(entry.first.clientId),
                      Info::c_classCheck, Info::c_clientCheck);
        info.setint64(Info::c_dataAskedField, Info::c_dataAskedTag, streams.dataStreams, Info::c_classCheck,
                      Info::c_dataAskedCheck);
        info.setint64(Info::c_logAskedField, Info::c_logAskedTag, streams.logStreams, Info::c_classCheck,
                      Info::c_logAskedCheck);
        entries.push_back(info);
    }

    Req request;
    // The list is set even when it is empty, for example when every node asks for nothing.
    request.setlistobject(Req::c_entriesField, Req::c_entriesTag, entries, Req::c_classCheck, Req::c_entriesCheck);
    std::string requestText;
    if (request.serialize(requestText) != 0) {
        ORA_DEBUG(Ev(), op.Tag(), "AddOracleRACStreamInfoReq::serialize failed");
        return -1;
    }
    ORA_DEBUG(Ev(), op.Tag(), "inXml=[%s]", requestText);
    std::string answer;
    App_ExecuteSP procedure;
    // Any nonzero result is a failure; the answer is looked at only to add a log line, and the
    // result is -1 either way.
    if (procedure.executeStoredProcedure(c_reserveProcedure, requestText, answer) != 0) {
        ORA_DEBUG(Ev(), op.Tag(), "App_ExecuteSP::executeStoredProcedure failed");
        if (AnswerCarriesError<JobManager::AddOracleRACStreamInfoResp>(answer))
            ORA_DEBUG(Ev(), op.Tag(), "The Varnhub server refused the reservation");
        return -1;
    }
    return 0;
}

int RacResourceUtil::LoadReservation(std::vector<uint64_t>& instanceIds, std::vector<uint64_t>& streams,
                                     EvMessageContainer& message, const bool& preview)
{
    const OperationFailures op("RacResourceUtil::LoadReservation",
                               "int RacResourceUtil::LoadReservation(std::vector<uint64_t>&, std::vector<uint64_t>&, "
                               "EvMessageContainer&, const bool&)");
    typedef JobManager::GetOracleRACStreamInfoReq Req;
    typedef JobManager::GetOracleRACStreamInfoResp Resp;
    ORA_DEBUG(Ev(), op.Tag(), "Enter");
    // The phase follows m_skipData alone: with neither phase skipped, the grants are read for the
    // data phase.
    const bool dataPhase = !m_skipData;

    // Preview queries nothing, so the vectors the caller passed in are the only grants checked
    // below.
    if (!preview) {
        Req request;
        request.setint64(Req::c_jobField, Req::c_jobTag, m_jobId, Req::c_classCheck, Req::c_jobCheck);
        request.setint64(Req::c_phaseField, Req::c_phaseTag, dataPhase ? c_grantPhaseData : c_grantPhaseLog,
                         Req::c_classCheck, Req::c_phaseCheck);
        request.setint64(Req::c_kindField, Req::c_kindTag, c_grantQueryKind, Req::c_classCheck, Req::c_kindCheck);
        std::string requestText;
        if (request.serialize(requestText) != 0) {
            ORA_DEBUG(Ev(), op.Tag(), "GetOracleRACStreamInfoReq serialize failed ");
            // Every failure in this function marks the message with c_msgNoGrant before it
            // returns.
            message.SetMessageID(c_msgNoGrant, true);
            return -1;
        }
        std::string answer;
        App_ExecuteSP procedure;
        if (procedure.executeStoredProcedure(c_grantProcedure, requestText, answer) != 0) {
            ORA_DEBUG(Ev(), op.Tag(), "App_ExecuteSP::executeStoredProcedure failed");
            message.SetMessageID(c_msgNoGrant, true);
            if (AnswerCarriesError<Resp>(answer))
                ORA_DEBUG(Ev(), op.Tag(), "The Varnhub server refused the query");
            return -1;
        }
        Resp reply;
        if (reply.unserialize(answer) != 0) {
            ORA_DEBUG(Ev(), op.Tag(), "GetOracleRACStreamInfoResp::unserialize failed");
            message.SetMessageID(c_msgNoGrant, true);
            return -1;
        }
        const CNMessageList* granted = static_cast<const Resp&>(reply).getlistobject(
            Resp::c_entriesField, Resp::c_entriesTag, Resp::c_classCheck, Resp::c_entriesCheck);
        std::vector<uint64_t> grantedIds;
        std::vector<uint64_t> grantedStreams;
        uint64_t total = 0;
        // A null list means the reply holds no entries, and the loop then runs zero times.
        for (size_t i = 0; granted && i < granted->size(); ++i) {
            const CNMessageBase& entry = (*granted)[i];
            grantedIds.push_back(
                static_cast<uint64_t>(entry.getint64(Info::c_instanceTag, Info::c_classCheck, Info::c_instanceCheck)));
            // The count is read from the granted field of the current phase, not from the asked
            // one.
            const int64_t count =
                dataPhase ? entry.getint64(Info::c_dataGrantedTag, Info::c_classCheck, Info::c_dataGrantedCheck)
                          : entry.getint64(Info::c_logGrantedTag, Info::c_classCheck, Info::c_logGrantedCheck);
            // The server's counts are signed 32-bit values: one below zero
            // grants no stream, where widened to unsigned it would grant
            // billions.
            const int32_t count32 = static_cast<int32_t>(count);
            if (count32 < 0)
                ORA_DEBUG(Ev(), op.Tag(), "Negative stream count %d granted to instance %lu counts as none", count32,
                          grantedIds.back());
            // For example, counts of 3, 0 and -1 push 3, 0 and 0.
            grantedStreams.push_back(count32 > 0 ? static_cast<uint64_t>(count32) : 0);
            // The nodes' streams add up to the job's stream count.
            total += grantedStreams.back();
            // The sum is checked after each entry: grants of INT32_MAX and 1 add up to 2147483648
            // and fail. Nothing has reached the caller's vectors yet, so a failure leaves them
            // unchanged.
            if (total > static_cast<uint64_t>(c_maxTotalStreams)) {
                ORA_DEBUG(Ev(), op.Tag(), "The streams granted add up to more than %d", c_maxTotalStreams);
                message.SetMessageID(c_msgNoGrant, true);
                return -1;
            }
        }
        // The grants are appended after any ids and counts the caller's vectors already held.
        instanceIds.insert(instanceIds.end(), grantedIds.begin(), grantedIds.end());
        streams.insert(streams.end(), grantedStreams.begin(), grantedStreams.end());
    }

    bool anyStreams = false;
    // Pairs run only to the length of the shorter vector, so a count without an id is never looked
    // at.
    for (size_t i = 0; i < instanceIds.size() && i < streams.size(); ++i) {
        ORA_DEBUG(Ev(), op.Tag(), "Phase: %s Instance id: %lu, stream: %lu", dataPhase ? "DATA" : "LOGS",
                  instanceIds[i], streams[i]);
        if (streams[i] != 0)
            anyStreams = true;
    }
    // An empty or all-zero set of grants fails, except in a log-phase preview, which returns 0
    // without marking the message.
    if (!anyStreams) {
        ORA_DEBUG(Ev(), op.Tag(), "No Stream is allocated by JobManager");
        if (preview && !dataPhase) {
            ORA_DEBUG(Ev(), op.Tag(), "Ignoring stream option for offline log backup preview");
            return 0;
        }
        message.SetMessageID(c_msgNoGrant, true);
        return -1;
    }
    return 0;
}
