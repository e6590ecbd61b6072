#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One per-node entry of the cached OSC backup script (22/706).
class OracleInstanceSpecificConnectParameters : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 706;

    OracleInstanceSpecificConnectParameters() : CNMessageBase(c_class, c_number) {}
    ~OracleInstanceSpecificConnectParameters() override;
    OracleInstanceSpecificConnectParameters(const OracleInstanceSpecificConnectParameters& other);
    // A move copies: the source keeps its fields.
    OracleInstanceSpecificConnectParameters(OracleInstanceSpecificConnectParameters&& other);
    OracleInstanceSpecificConnectParameters& operator=(const OracleInstanceSpecificConnectParameters&) = default;
};

}  // namespace Tav
