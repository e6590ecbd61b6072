#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One stream of a log backup to disk (22/677): its key, its pieces
// (Tav::LogBackupToDiskFileMetadata), the data server's file-system
// parameters and the backup's start time. Fields carry their number as tag.
class LogBackupToDiskStreamMetadata : public CNMessageBase {
public:
    static constexpr uint32_t c_class = 22;
    static constexpr uint32_t c_number = 677;
    static constexpr uint32_t c_streamKeyField = 1;
    static constexpr uint32_t c_filesField = 2;
    static constexpr uint32_t c_fsParamsField = 3;
    static constexpr uint32_t c_startTimeField = 4;

    LogBackupToDiskStreamMetadata() : CNMessageBase(c_class, c_number) {}
    ~LogBackupToDiskStreamMetadata() override = default;
};

}  // namespace Tav
