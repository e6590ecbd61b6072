#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The cached backup script of an OSC log backup (22/707): command line, RMAN
// script and the connect and catalog properties.
class OracleOSCBackupScriptCache : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 707;

    OracleOSCBackupScriptCache() : CNMessageBase(c_class, c_number) {}
    OracleOSCBackupScriptCache(const OracleOSCBackupScriptCache& other) : CNMessageBase(other) {}
    OracleOSCBackupScriptCache& operator=(const OracleOSCBackupScriptCache&) = default;
    ~OracleOSCBackupScriptCache() override = default;
};

}  // namespace Tav
