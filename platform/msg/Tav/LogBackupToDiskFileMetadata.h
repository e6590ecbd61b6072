#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One backup piece of a log backup to disk (22/676): its name and its archive
// file's id on the data server. Fields carry their number as tag.
class LogBackupToDiskFileMetadata : public CNMessageBase {
public:
    static constexpr uint32_t c_class = 22;
    static constexpr uint32_t c_number = 676;
    static constexpr uint32_t c_nameField = 1;
    static constexpr uint32_t c_archiveFileField = 2;

    LogBackupToDiskFileMetadata() : CNMessageBase(c_class, c_number) {}
    ~LogBackupToDiskFileMetadata() override = default;
};

}  // namespace Tav
