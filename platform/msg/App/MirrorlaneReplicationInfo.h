#pragma once

#include "msg/CNMessageBase.h"

namespace App {

// A Mirrorlane replication of a restore task (30/639). As a request it names
// the task's sub-task entity; as a reply it gives the replication id, the time
// of the last restore and the backup job that the last synchronisation applied.
class MirrorlaneReplicationInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 30;
    static const uint32_t c_number = 639;
    static const uint32_t c_classCheck = 0x1e027f50;
    static const uint32_t c_subtaskField = 4, c_subtaskTag = 4, c_subtaskCheck = 0x6a1b3c;  // KyEntities::SubtaskEntity
    static const uint32_t c_replicationIdField = 1, c_replicationIdTag = 1, c_replicationIdCheck = 0x0c77e2;
    static const uint32_t c_lastRestoreTimeField = 2, c_lastRestoreTimeTag = 2, c_lastRestoreTimeCheck = 0x4f3a91;
    static const uint32_t c_lastSyncedJobField = 13, c_lastSyncedJobTag = 13, c_lastSyncedJobCheck = 0x25d0c8;

    MirrorlaneReplicationInfo() : CNMessageBase(c_class, c_number) {}
    ~MirrorlaneReplicationInfo() override = default;
};

}  // namespace App
