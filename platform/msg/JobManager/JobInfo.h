#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// What the job manager knows of a finished or running job (21/47).
class JobInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 47;
    static const uint32_t c_classCheck = 0x15a4302f;
    static const uint32_t c_startTimeField = 12, c_startTimeTag = 12, c_startTimeCheck = 0x61e94d;
    static const uint32_t c_endTimeField = 13, c_endTimeTag = 13, c_endTimeCheck = 0x1b2c77;
    // 0x1000 data backup job, 0x10000 a job that backed up the control file only.
    static const uint32_t c_flagsField = 16, c_flagsTag = 16, c_flagsCheck = 0x3f08a5;

    JobInfo() : CNMessageBase(c_class, c_number) {}
    ~JobInfo() override = default;
};

}  // namespace JobManager
