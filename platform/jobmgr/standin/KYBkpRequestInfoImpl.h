#pragma once

#include <cstdint>

#include "jobmgr/KYBkpRequestInfo.h"

// The stand-in's side of a backup request's information: what the request
// took, for the recorded submission.
struct KYBkpRequestInfo::Impl {
    int32_t bkpLevel = 0;
    int32_t targetCopy = 0;

    static int32_t BkpLevel(const KYBkpRequestInfo& info) { return info.m_impl->bkpLevel; }
    static int32_t MType(const KYBkpRequestInfo& info) { return info.m_mType; }
};
