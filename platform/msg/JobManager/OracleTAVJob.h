#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// The Oracle part of a backup's job details (21/4): level, offline mark, dates,
// the control-file piece and the next change.
class OracleTAVJob : public CNMessageBase {
public:
    static constexpr uint32_t c_class = 21;
    static constexpr uint32_t c_number = 4;
    static constexpr uint32_t c_classCheck = 355954293;
    static constexpr uint32_t c_levelField = 1, c_levelTag = 1, c_levelCheck = 5272197;
    static constexpr uint32_t c_offlineField = 2, c_offlineTag = 2, c_offlineCheck = 5490716;
    static constexpr uint32_t c_completionTimeField = 11, c_completionTimeTag = 20, c_completionTimeCheck = 7740049;
    static constexpr uint32_t c_ctrlFilePieceField = 10, c_ctrlFilePieceTag = 16, c_ctrlFilePieceCheck = 9594899;
    static constexpr uint32_t c_backupDateField = 13, c_backupDateTag = 25, c_backupDateCheck = 14603744;
    static constexpr uint32_t c_nextChangeField = 12, c_nextChangeTag = 21, c_nextChangeCheck = 11159683;
    // Backup levels as the job manager shows them.
    static constexpr int64_t c_levelFull = 1;
    static constexpr int64_t c_levelIncremental = 2;

    OracleTAVJob() : CNMessageBase(c_class, c_number) {}
    ~OracleTAVJob() override = default;
};

}  // namespace JobManager
