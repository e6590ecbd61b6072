#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One per-node entry of the cached OSC backup script (22/706).
class OracleInstanceSpecificConnectParameters : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 706;
    static const uint32_t c_classCheck = 0x16b0d2a6;
    // KyEntities::ClientEntity (18/4) of the node's client; written for RAC nodes.
    static const uint32_t c_clientField = 1, c_clientTag = 1, c_clientCheck = 0x39a6e1;
    // KyEntities::UserEntity (20/0) of the Oracle OS user.
    static const uint32_t c_osUserField = 2, c_osUserTag = 2, c_osUserCheck = 0x527d0c;
    static const uint32_t c_sidField = 3, c_sidTag = 3, c_sidCheck = 0x14c8b5;
    static const uint32_t c_tnsServiceField = 4, c_tnsServiceTag = 7, c_tnsServiceCheck = 0x6f3e42;

    OracleInstanceSpecificConnectParameters() : CNMessageBase(c_class, c_number) {}
    ~OracleInstanceSpecificConnectParameters() override;
    OracleInstanceSpecificConnectParameters(const OracleInstanceSpecificConnectParameters& other);
    // A move copies: the source keeps its fields.
    OracleInstanceSpecificConnectParameters(OracleInstanceSpecificConnectParameters&& other);
    OracleInstanceSpecificConnectParameters& operator=(const OracleInstanceSpecificConnectParameters&) = default;
};

}  // namespace Tav
