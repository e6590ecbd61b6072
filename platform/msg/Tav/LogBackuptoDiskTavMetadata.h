#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// What a log backup to disk wrote (22/675): the database record and one entry
// per stream (Tav::LogBackupToDiskStreamMetadata). Fields carry their number as tag.
class LogBackuptoDiskTavMetadata : public CNMessageBase {
public:
    static constexpr uint32_t c_class = 22;
    static constexpr uint32_t c_number = 675;
    static constexpr uint32_t c_databaseField = 1;
    static constexpr uint32_t c_streamsField = 2;

    // The database record (22/674), also the instance's last-log-dump information.
    static constexpr uint32_t c_databaseClass = 22;
    static constexpr uint32_t c_databaseNumber = 674;
    static constexpr uint32_t c_dbNameField = 1;
    static constexpr uint32_t c_dbIdField = 2;
    static constexpr uint32_t c_completionTimeField = 4;
    static constexpr uint32_t c_ctrlFilePieceField = 5;
    static constexpr uint32_t c_backupDateField = 6;
    static constexpr uint32_t c_nextChangeField = 7;

    LogBackuptoDiskTavMetadata() : CNMessageBase(c_class, c_number) {}
    ~LogBackuptoDiskTavMetadata() override = default;
};

}  // namespace Tav
