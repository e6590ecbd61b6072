#include "jobmgr/CJobClientHelper.h"

#include <cerrno>

#include "msg/JobManager/JobInfo.h"
#include "sim/SimJobHistory.h"
#include "sim/Simulation.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

CXqError CJobClientHelper::GetJobInfoFromJobId(const std::string& vhHostName, int64_t jobId, JobManager::JobInfo& info)
{
    typedef JobManager::JobInfo J;
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (sim::Hit(sim::call::CJobClientHelper::GetJobInfoFromJobId, {vhHostName, std::to_string(jobId)}))
        return FXErrorUtil::ErrorErrNo(here, EIO, "Job information query failed");
    const sim::SimJobRecord* record = sim::JobHistory().Find(jobId);
    if (!record)
        return FXErrorUtil::ErrorErrNo(here, ENOENT, "No job %lld", static_cast<long long>(jobId));
    info.setint64(J::c_startTimeField, J::c_startTimeTag, record->startTime, J::c_classCheck, J::c_startTimeCheck);
    info.setint64(J::c_endTimeField, J::c_endTimeTag, record->endTime, J::c_classCheck, J::c_endTimeCheck);
    info.setint64(J::c_flagsField, J::c_flagsTag, record->flags, J::c_classCheck, J::c_flagsCheck);
    return CXqError::Success();
}
