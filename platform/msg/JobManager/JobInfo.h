#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// What the job manager knows of one job (21/47): its times and its flags.
class JobInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 47;
    static const uint32_t c_classCheck = 0x15e0c52a;
    static const uint32_t c_startTimeField = 12, c_startTimeTag = 12, c_startTimeCheck = 0x4d1e07;
    static const uint32_t c_endTimeField = 13, c_endTimeTag = 13, c_endTimeCheck = 0x4d1e08;
    static const uint32_t c_flagsField = 16, c_flagsTag = 16, c_flagsCheck = 0x6a90f3;
    // Job flags.
    static const int64_t c_flagDataBackup = 0x1000;
    static const int64_t c_flagControlFileOnly = 0x10000;

    JobInfo() : CNMessageBase(c_class, c_number) {}
    ~JobInfo() override = default;
};

}  // namespace JobManager
