#pragma once

#include <cstdint>
#include <memory>

#include "jobmgr/KYRequestInfo.h"

// Information of a backup job request.
class KYBkpRequestInfo : public KYRequestInfo {
public:
    KYBkpRequestInfo();
    ~KYBkpRequestInfo() override;
    KYBkpRequestInfo(const KYBkpRequestInfo&) = delete;
    KYBkpRequestInfo& operator=(const KYBkpRequestInfo&) = delete;

    // The backup level (1 full, 2 incremental); true when it was taken.
    bool setBkpLevel(int32_t level);
    // The storage policy copy the job writes to; true when it was taken.
    bool addTargetCopy(int32_t copy);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
