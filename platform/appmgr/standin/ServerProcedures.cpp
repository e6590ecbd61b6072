/*
 * Answers the simulated server's stored procedures for Oracle RAC stream reservation, RAC stream
 * grants and log-only/default subclient lookup. Each decodes the request message, reads or updates
 * the simulated records, and encodes a reply. Run is the entry point: it picks the handler by
 * request id and reports whether one exists. Both RAC handlers first ask the simulated RAC records
 * for a refusal. When one is set, they reply with an error object from RefusalObject and return
 * the refusal's code. A request that fails to decode or lacks a required field answers -1 and
 * leaves the answer string untouched.
 */
#include "appmgr/standin/ServerProcedures.h"

#include <vector>

#include "msg/JobManager/AddOracleRACStreamInfoReq.h"
#include "msg/JobManager/AddOracleRACStreamInfoResp.h"
#include "msg/JobManager/GetOracleRACStreamInfoReq.h"
#include "msg/JobManager/GetOracleRACStreamInfoResp.h"
#include "msg/JobManager/OracleRACStreamInfo.h"
#include "msg/KyEntities/InstanceEntity.h"
#include "msg/KyEntities/SubclientEntity.h"
#include "sim/SimOscSubclients.h"
#include "sim/SimRac.h"
#include "tav/GetLogOnlyAndDefaultSubclientReq.h"
#include "tav/GetLogOnlyAndDefaultSubclientResp.h"

namespace serverprocedure {

namespace {

typedef JobManager::OracleRACStreamInfo RacInfo;

// The error object a refusing procedure puts into its reply.
CNMessageBase RefusalObject(int code)
{
    // The error object carries the refusal code in its first field and a fixed text in its second;
    // the code is the same value the procedure returns.
    CNMessageBase error;
    error.setint64(1, 1, code);
    error.setstring(2, 2, "request refused by the Varnhub server");
    return error;
}

int ReserveRacStreams(const std::string& request, std::string& answer)
{
    typedef JobManager::AddOracleRACStreamInfoReq Req;
    typedef JobManager::AddOracleRACStreamInfoResp Resp;
    // The refusal is asked before the request is decoded, so an armed refusal is answered even for
    // a request that would not decode, and no entry is reserved.
    const int refusal = sim::Rac().ReservationArrived();
    if (refusal != 0) {
        Resp reply;
        const CNMessageBase error = RefusalObject(refusal);
        reply.setObjectAccessor(&error, Resp::c_errorField, Resp::c_errorTag, Resp::c_classCheck, Resp::c_errorCheck);
        reply.serialize(answer);
        return refusal;
    }
    Req req;
    if (req.unserialize(request) != 0)
        return -1;
    const CNMessageList* entries = static_cast<const Req&>(req).getlistobject(Req::c_entriesField, Req::c_entriesTag,
                                                                              Req::c_classCheck, Req::c_entriesCheck);
    // A request without an entry list reserves nothing and still answers 0.
    if (entries) {
        for (const CNMessageBase& e : *entries) {
            sim::SimRacStreamEntry entry;
            entry.jobId = e.getint64(RacInfo::c_jobTag, RacInfo::c_classCheck, RacInfo::c_jobCheck);
            entry.instanceId = e.getint64(RacInfo::c_instanceTag, RacInfo::c_classCheck, RacInfo::c_instanceCheck);
            entry.clientId = e.getint64(RacInfo::c_clientTag, RacInfo::c_classCheck, RacInfo::c_clientCheck);
            entry.dataStreams = e.getint64(RacInfo::c_dataAskedTag, RacInfo::c_classCheck, RacInfo::c_dataAskedCheck);
            entry.logStreams = e.getint64(RacInfo::c_logAskedTag, RacInfo::c_classCheck, RacInfo::c_logAskedCheck);
            // Each entry carries the asked data and log stream counts for its job, instance and
            // client; entries are reserved one at a time, in the request's order.
            sim::Rac().Reserve(entry);
        }
    }
    // A successful reservation has an empty reply, so any earlier content of `answer` must not be
    // passed back.
    answer.clear();
    return 0;
}

int AnswerRacGrants(const std::string& request, std::string& answer)
{
    typedef JobManager::GetOracleRACStreamInfoReq Req;
    typedef JobManager::GetOracleRACStreamInfoResp Resp;
    Resp reply;
    const int refusal = sim::Rac().GrantQueryRefusal();
    if (refusal != 0) {
        const CNMessageBase error = RefusalObject(refusal);
        reply.setObjectAccessor(&error, Resp::c_errorField, Resp::c_errorTag, Resp::c_classCheck, Resp::c_errorCheck);
        reply.serialize(answer);
        return refusal;
    }
    Req req;
    int64_t job = 0;
    int64_t phase = 0;
    // Both the job and the phase must be present; a missing one makes the request unreadable, and
    // the procedure answers -1.
    if (req.unserialize(request) != 0 ||
        req.getint64ByRef(Req::c_jobField, Req::c_jobTag, job, Req::c_classCheck, Req::c_jobCheck) != 0 ||
        req.getint64ByRef(Req::c_phaseField, Req::c_phaseTag, phase, Req::c_classCheck, Req::c_phaseCheck) != 0)
        return -1;
    // Phase 0 asks for the granted log streams and any other phase for the granted data streams.
    // Each entry in the reply carries only the count for its phase.
    const bool logPhase = phase == 0;
    CNMessageList granted;
    // A job with no grants recorded yields an empty list, which is still set on the reply. The
    // subclient lookup below instead leaves the list out entirely.
    if (const std::vector<sim::SimRacStreamEntry>* grants = sim::Rac().Grants(job, logPhase)) {
        for (const sim::SimRacStreamEntry& g : *grants) {
            RacInfo entry;
            entry.setint64(RacInfo::c_jobField, RacInfo::c_jobTag, g.jobId, RacInfo::c_classCheck, RacInfo::c_jobCheck);
            entry.setint64(RacInfo::c_instanceField, RacInfo::c_instanceTag, g.instanceId, RacInfo::c_classCheck,
                           RacInfo::c_instanceCheck);
            entry.setint64(RacInfo::c_clientField, RacInfo::c_clientTag, g.clientId, RacInfo::c_classCheck,
                           RacInfo::c_clientCheck);
            if (logPhase)
                entry.setint64(RacInfo::c_logGrantedField, RacInfo::c_logGrantedTag, g.logStreams,
                               RacInfo::c_classCheck, RacInfo::c_logGrantedCheck);
            else
                entry.setint64(RacInfo::c_dataGrantedField, RacInfo::c_dataGrantedTag, g.dataStreams,
                               RacInfo::c_classCheck, RacInfo::c_dataGrantedCheck);
            granted.push_back(entry);
        }
    }
    reply.setlistobject(Resp::c_entriesField, Resp::c_entriesTag, granted, Resp::c_classCheck, Resp::c_entriesCheck);
    return reply.serialize(answer);
}

// Builds a subclient entity that carries only its id; it is used for both halves of a
// log-only/default pair.
KyEntities::SubclientEntity Subclient(int64_t id)
{
    typedef KyEntities::SubclientEntity E;
    E entity;
    entity.setint64(E::c_subclientIdField, E::c_subclientIdTag, id, E::c_classCheck, E::c_subclientIdCheck);
    return entity;
}

// The entries recorded for the request's instance; no list at all when there
// are none.
int AnswerOscSubclients(const std::string& request, std::string& answer)
{
    typedef Tav::GetLogOnlyAndDefaultSubclientReq Req;
    typedef Tav::GetLogOnlyAndDefaultSubclientResp Resp;
    typedef Tav::LogOnlyAndDefaultSubclient Entry;
    typedef KyEntities::InstanceEntity Inst;
    Req req;
    if (req.unserialize(request) != 0)
        return -1;
    const CNMessageBase* instance = static_cast<const Req&>(req).getObject(Req::c_instanceField, Req::c_instanceTag,
                                                                           Req::c_classCheck, Req::c_instanceCheck);
    if (!instance)
        return -1;
    // The entries are looked up by client id, application type and instance id, all read from the
    // request's instance entity.
    const std::vector<sim::SimOscSubclientEntry>* entries = sim::OscSubclients().Find(
        instance->getint64(Inst::c_clientIdTag, Inst::c_classCheck, Inst::c_clientIdCheck),
        instance->getint64(Inst::c_appTypeTag, Inst::c_classCheck, Inst::c_appTypeCheck),
        instance->getint64(Inst::c_instanceIdTag, Inst::c_classCheck, Inst::c_instanceIdCheck));
    Resp resp;
    if (entries) {
        CNMessageList list;
        for (const sim::SimOscSubclientEntry& e : *entries) {
            Entry entry;
            // Each recorded entry becomes one pair: its log-only subclient and its default
            // subclient, each as an entity holding only the id.
            const KyEntities::SubclientEntity logOnly = Subclient(e.logOnlySubclientId);
            const KyEntities::SubclientEntity fallback = Subclient(e.defaultSubclientId);
            entry.setObjectAccessor(&logOnly, Entry::c_logOnlyField, Entry::c_logOnlyTag, Entry::c_classCheck,
                                    Entry::c_logOnlyCheck);
            entry.setObjectAccessor(&fallback, Entry::c_defaultField, Entry::c_defaultTag, Entry::c_classCheck,
                                    Entry::c_defaultCheck);
            list.push_back(entry);
        }
        resp.setlistobject(Resp::c_entriesField, Resp::c_entriesTag, list, Resp::c_classCheck, Resp::c_entriesCheck);
    }
    return resp.serialize(answer);
}

}  // namespace

bool Run(unsigned int requestId, const std::string& request, std::string& answer, int& result)
{
    // An unknown id returns false with `result` and `answer` untouched, so the caller can fall
    // through to another handler.
    switch (requestId) {
    case sim::SimRac::c_reserveProcedure:
        result = ReserveRacStreams(request, answer);
        return true;
    case sim::SimRac::c_grantProcedure:
        result = AnswerRacGrants(request, answer);
        return true;
    case sim::SimOscSubclients::c_requestId:
        result = AnswerOscSubclients(request, answer);
        return true;
    default:
        return false;
    }
}

}  // namespace serverprocedure
