#pragma once

#include "orainfo/OraInfoBase.h"

// The Oracle information client the agent creates for its own requests.
class ClOraInfo : public OraInfoBase {
public:
    ClOraInfo() = default;
    ~ClOraInfo() override = default;
    ClOraInfo(const ClOraInfo&) = delete;
    ClOraInfo& operator=(const ClOraInfo&) = delete;
};
