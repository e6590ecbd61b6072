#include "context/OraBaseContext.h"

#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "msg/CNMessageBase.h"
#include "tav/RegKey.h"
#include "tav/RegKeyList.h"
#include "tav/TavBackup.h"

namespace {

const char* const c_syncSwitchName = "sSyncOracleRegKeysFromVarnhub";
const char* const c_syncSwitchSection = "Varnhub";
const char* const c_syncSwitchDone = "N";

// Tav::RegKey (22/273) and Tav::RegKeyList (22/274) fields with their check values.
const uint32_t c_regKeyClassCheck = 0x16aca14b;
const uint32_t c_regKeyNameField = 1, c_regKeyNameTag = 1, c_regKeyNameCheck = 0x337a8b;
const uint32_t c_regKeyValueField = 2, c_regKeyValueTag = 5, c_regKeyValueCheck = 0xac9171;
const uint32_t c_regKeyListClassCheck = 0x16b92889;
const uint32_t c_regKeyListField = 2, c_regKeyListTag = 5, c_regKeyListCheck = 0x617b9d;

// The tuning values administered on the Varnhub server, in request order.
const char c_syncedRegKeys[][128] = {
    "sRMANOPTPERFFIX",
    "sSKIPBACKUPBROWSE",
    "sUSERMANSENDCMD",
    "nORABLOCKSIZE",
    "sNOSBTLIBNAME",
    "sIGNORE_RMAN_WARNINGLIST",
    "sRacInstanceHostCheckEnable",
    "sSNAPRESTORE",
    "sRMANMAXOPENFILES",
    "sDISABLE_ORA_USE_NEWBROWSE",
    "nORATRACELEVEL",
    "sRMANFILESPERSET",
    "sOFFLINEINCREMENTALDCTMDBBACKUP",
    "sINCREMENTALDCTMDBBACKUP",
    "sIGNOREBKPDELETE",
    "sSKIPLOGPAHSECFBACKUP",
    "sORA_MERGE_INCREMENTAL_BACKUP_FORMAT",
    "sORA_CHECK_DATAFILESTATUS",
    "sORARESUMECOLDBACKUP",
    "sORADISABLE_SWITCH_DATAFILE",
    "IGNORE_IMPERSONATION",
    "sIGNORERMANWARNINGS",
    "sORA_MERGE_INCREMENTAL_DO_RECOVER_THEN_BACKUP",
    "sORA_MERGE_INCREMENTAL_TAG_VALUE",
    "sORA_MERGE_INCREMENTAL_DEBUG",
    "sORARUNBKPONDBROLE",
    "sUSE_BACKUPSET_TUNEPARAMS_FOR_INCR",
};


}  // namespace

TAVError OraBaseContext::SyncRegKeysFromVarnhubToClient()
{
    static const char* const tag = "OraBaseContext::SyncRegKeysFromVarnhubToClient";
    static const char* const sig = "TAVError OraBaseContext::SyncRegKeysFromVarnhubToClient()";
    static const char* const op = "SyncRegKeysFromVarnhubToClient";

    if (GetAppType() == KY_APPTYPE_SAP_HANA)
        return TAVError::Success();

    KYPlatformInfo platform;
    std::string syncSwitch;
    if (platform.getString(c_syncSwitchSection, c_syncSwitchName, &syncSwitch) == 0) {
        Ev().Debug(tag, "Fetch value for key [%s] failed. May be first job on client", c_syncSwitchName);
        syncSwitch.clear();
    }
    Ev().DebugLvl(tag, 3, "key=[%s]", syncSwitch.c_str());
    if (!syncSwitch.empty() && syncSwitch != "y" && syncSwitch != "Y")
        return TAVError::Success();

    Ev().DebugLvl(tag, 9, "Syncing registry keys from Varnhub");
    Tav::RegKeyList request;
    CNMessageList names;
    for (const auto& name : c_syncedRegKeys) {
        Tav::RegKey key;
        key.setstring(c_regKeyNameField, c_regKeyNameTag, name, c_regKeyClassCheck, c_regKeyNameCheck);
        names.push_back(key);
    }
    request.setlistobject(c_regKeyListField, c_regKeyListTag, names, c_regKeyListClassCheck, c_regKeyListCheck);

    TavBackup server;
    if (server.fetchRegKeys(static_cast<uint32_t>(GetAppType()), GetJobId(), request) != 0)
        return ctxfail::Text(true, op, sig, __LINE__, MakeString("Fetching registry keys from Varnhub failed"));

    Ev().DebugLvl(tag, 9, "creating sync'ed registry keys under [%s] section", m_regSectionName.c_str());
    const CNMessageList* answer =
        static_cast<const Tav::RegKeyList&>(request).getlistobject(c_regKeyListField, c_regKeyListTag,
                                                                   c_regKeyListClassCheck, c_regKeyListCheck);
    if (answer) {
        for (const CNMessageBase& entry : *answer) {
            if (!entry.isSet(c_regKeyValueField, c_regKeyClassCheck, c_regKeyValueCheck))
                continue;
            const std::string name =
                entry.getstring(c_regKeyNameField, c_regKeyNameTag, c_regKeyClassCheck, c_regKeyNameCheck);
            const std::string value =
                entry.getstring(c_regKeyValueField, c_regKeyValueTag, c_regKeyClassCheck, c_regKeyValueCheck);
            Ev().DebugLvl(tag, 6, "got key [%s] value [%s]", name.c_str(), value.c_str());
            if (platform.setString(m_regSectionName, name, value.c_str(), value.size()) == 0)
                Ev().Debug(tag, "Error in creating registry key [%s] value [%s]", name.c_str(), value.c_str());
        }
    }

    Ev().DebugLvl(tag, 9, "setting key [%s]", c_syncSwitchName);
    if (platform.setString(c_syncSwitchSection, c_syncSwitchName, c_syncSwitchDone, 1) == 0) {
        Ev().Debug(tag, "Registry keys synced,but error while setting [%s] to [%s]", c_syncSwitchName,
                   c_syncSwitchDone);
        return ctxfail::Text(true, op, sig, __LINE__,
                             MakeString("Updating Oracle registry keys from Varnhub to client failed"));
    }
    return TAVError::Success();
}
