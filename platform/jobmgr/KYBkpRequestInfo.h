#pragma once

#include "jobmgr/KYRequestInfo.h"

// Information of a backup job request.
class KYBkpRequestInfo : public KYRequestInfo {
public:
    KYBkpRequestInfo() {}
    ~KYBkpRequestInfo() override {}
};
