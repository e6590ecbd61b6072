#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The cached backup script of an OSC log backup (22/707): command line, RMAN
// script and the connect and catalog properties. Passwords are held in their
// stored (enciphered) form.
class OracleOSCBackupScriptCache : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 707;
    static const uint32_t c_classCheck = 0x16a2c2c3;
    static const uint32_t c_commandLineField = 1, c_commandLineTag = 1, c_commandLineCheck = 0x4c1f0a;
    static const uint32_t c_rmanScriptField = 2, c_rmanScriptTag = 5, c_rmanScriptCheck = 0x7e2291;
    static const uint32_t c_oracleHomeField = 3, c_oracleHomeTag = 9, c_oracleHomeCheck = 0x1d93b4;
    static const uint32_t c_tnsAdminField = 4, c_tnsAdminTag = 13, c_tnsAdminCheck = 0x5a0c77;
    static const uint32_t c_connectUserField = 5, c_connectUserTag = 17, c_connectUserCheck = 0x26e8d1;
    static const uint32_t c_connectPasswordField = 6, c_connectPasswordTag = 21, c_connectPasswordCheck = 0x61b03e;
    static const uint32_t c_walletField = 7, c_walletTag = 25, c_walletCheck = 0x0f4a29;  // 1 or 0
    static const uint32_t c_catalogUserField = 8, c_catalogUserTag = 26, c_catalogUserCheck = 0x33d5c2;
    static const uint32_t c_catalogPasswordField = 9, c_catalogPasswordTag = 30, c_catalogPasswordCheck = 0x48a17f;
    // Empty: no RMAN catalog.
    static const uint32_t c_catalogServiceField = 10, c_catalogServiceTag = 34, c_catalogServiceCheck = 0x6c0e93;
    // Tav::OracleInstanceSpecificConnectParameters, one per instance (RAC: per node).
    static const uint32_t c_instancesField = 11, c_instancesTag = 38, c_instancesCheck = 0x2b7751;

    OracleOSCBackupScriptCache() : CNMessageBase(c_class, c_number) {}
    OracleOSCBackupScriptCache(const OracleOSCBackupScriptCache& other) : CNMessageBase(other) {}
    OracleOSCBackupScriptCache& operator=(const OracleOSCBackupScriptCache&) = default;
    ~OracleOSCBackupScriptCache() override = default;
};

}  // namespace Tav
