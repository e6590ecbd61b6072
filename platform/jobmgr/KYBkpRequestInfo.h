#pragma once

#include <cstdint>

#include "jobmgr/KYRequestInfo.h"

// Information of a backup job request.
class KYBkpRequestInfo : public KYRequestInfo {
public:
    KYBkpRequestInfo() : m_bkpLevel(0), m_targetCopy(0) {}
    ~KYBkpRequestInfo() override {}

    // The backup level (1 full, 2 incremental); true when it was taken.
    bool setBkpLevel(int32_t level);
    // The storage policy copy the job writes to; true when it was taken.
    bool addTargetCopy(int32_t copy);
    int32_t BkpLevel() const { return m_bkpLevel; }
    int32_t TargetCopy() const { return m_targetCopy; }

private:
    int32_t m_bkpLevel;
    int32_t m_targetCopy;
};
