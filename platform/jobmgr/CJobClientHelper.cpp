/*
 * Answers job details from sim::JobHistory rather than from a job manager connection: after the
 * call is offered to sim::Hit, the job is looked up by id and its start time, end time and flags
 * are copied into the caller's JobInfo.
 */
#include "jobmgr/CJobClientHelper.h"

#include "msg/JobManager/JobInfo.h"
#include "sim/CallNames.h"
#include "sim/SimJobHistory.h"
#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"

namespace {
// Error numbers carried in the returned CXqError: 2 when the history has no such job, 5 when
// sim::Hit answers true.
const int c_noSuchJob = 2;
const int c_queryFailed = 5;
}  // namespace

CXqError CJobClientHelper::GetJobInfoFromJobId(const std::string& vhHostName, int64_t jobId, JobManager::JobInfo& info)
{
    static const char* const sig =
        "CXqError CJobClientHelper::GetJobInfoFromJobId(const std::string&, int64_t, JobInfo&)";
    // The host name only goes into the record and the error text; the job is found by id alone.
    if (sim::Hit(sim::call::CJobClientHelper::GetJobInfoFromJobId, {vhHostName, std::to_string(jobId)}))
        return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, sig, __LINE__), c_queryFailed,
                                       "job manager on %s did not answer", vhHostName.c_str());
    const sim::SimJobInfo* job = sim::JobHistory().FindJob(jobId);
    if (!job)
        return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, sig, __LINE__), c_noSuchJob, "no job %lld",
                                       static_cast<long long>(jobId));
    typedef JobManager::JobInfo J;
    // On success only these three fields of `info` are written; any others keep their values.
    info.setint64(J::c_startTimeField, J::c_startTimeTag, job->startTime, J::c_classCheck, J::c_startTimeCheck);
    info.setint64(J::c_endTimeField, J::c_endTimeTag, job->endTime, J::c_classCheck, J::c_endTimeCheck);
    info.setint64(J::c_flagsField, J::c_flagsTag, job->flags, J::c_classCheck, J::c_flagsCheck);
    return CXqError::Success();
}
