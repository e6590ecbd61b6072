/*
 * Lists the replications of the task named in a request's sub-task entity, one reply message per
 * replication carrying its id, last restore time and last synced job.
 */
#include "appmgr/MirrorlaneReplication.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "msg/App/MirrorlaneReplicationInfo.h"
#include "msg/KyEntities/SubtaskEntity.h"
#include "sim/SimMirrorlane.h"
#include "sim/Simulation.h"

int MirrorlaneReplication::getSiteReplication(const App::MirrorlaneReplicationInfo& request,
                                              std::vector<App::MirrorlaneReplicationInfo>& replies,
                                              std::string& errorText, CXqError* err)
{
    typedef App::MirrorlaneReplicationInfo M;
    typedef KyEntities::SubtaskEntity S;
    const CNMessageBase* subtask =
        request.getObject(M::c_subtaskField, M::c_subtaskTag, M::c_classCheck, M::c_subtaskCheck);
    // With no sub-task entity the task id is 0, and the fault check runs on that before the
    // missing entity is reported.
    const int64_t taskId = subtask ? subtask->getint64(S::c_taskIdTag, S::c_classCheck, S::c_taskIdCheck) : 0;
    long long armed = -1;
    if (sim::Hit(sim::call::MirrorlaneReplication::getSiteReplication, {std::to_string(taskId)}, &armed)) {
        errorText = "site replication query failed";
        AppMgrSetAdapterError(m_errorText, err, errorText);
        // A fault's armed answer is returned as is unless it is 0: e.g. 7 returns 7, while 0 or
        // the preset -1 returns -1.
        return armed != 0 ? static_cast<int>(armed) : -1;
    }
    if (!subtask) {
        errorText = "no sub-task named";
        AppMgrSetAdapterError(m_errorText, err, errorText);
        return -1;
    }
    // replies is cleared only on this success path; the failures above leave it as passed in.
    replies.clear();
    for (const sim::SimReplication& r : sim::Mirrorlane().Replications(taskId)) {
        M reply;
        reply.setint64(M::c_replicationIdField, M::c_replicationIdTag, r.replicationId, M::c_classCheck,
                       M::c_replicationIdCheck);
        reply.setint64(M::c_lastRestoreTimeField, M::c_lastRestoreTimeTag, r.lastRestoreTime, M::c_classCheck,
                       M::c_lastRestoreTimeCheck);
        reply.setint64(M::c_lastSyncedJobField, M::c_lastSyncedJobTag, r.lastSyncedJobId, M::c_classCheck,
                       M::c_lastSyncedJobCheck);
        replies.push_back(reply);
    }
    return 0;
}
