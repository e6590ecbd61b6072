/*
 * Pulls the Oracle tuning values administered on the Varnhub server into this client's registry
 * section, guarded by a switch value in the Varnhub section. A request naming every entry of
 * c_syncedRegKeys is sent, and the answer is read back from the same request object. A returned
 * value is kept only if its name was asked for exactly, it holds no control character, and it fits
 * the buffer its reader copies it into. Once the answer is processed, the switch is set to "N" so
 * later jobs skip the sync.
 */
#include "context/OraBaseContext.h"

#include <cstddef>
#include <string>

#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "context/OperationFailures.h"
#include "context/TuningValueBuffers.h"
#include "event/EvEvent.h"
#include "host/SystemName.h"
#include "info/KYPlatformInfo.h"
#include "msg/CNMessageBase.h"
#include "tav/RegKey.h"
#include "tav/RegKeyList.h"
#include "tav/TavBackup.h"

namespace {

const char* const c_syncSwitchName = "sSyncOracleRegKeysFromVarnhub";
const char* const c_syncSwitchSection = "Varnhub";
// Any stored switch other than empty, y or Y stops the sync, so writing this value makes later
// jobs return early.
const char* const c_syncSwitchDone = "N";

// A refused entry is logged with its name and the reason, never its value.
const char* const c_refusedName = "Refused registry key [%s] from Varnhub: not asked for";
const char* const c_refusedControl = "Refused registry key [%s] from Varnhub: the value holds a control character";
const char* const c_refusedLength = "Refused registry key [%s] from Varnhub: the value is longer than %zu characters";
// A refused name is shown up to what a name slot holds.
const size_t c_printedNameMax = 127;

// The tuning values administered on the Varnhub server, in request order.
const char* const c_syncedRegKeys[] = {
    "sRMANOPTPERFFIX",
    tuningkey::c_skipBackupBrowse,
    "sUSERMANSENDCMD",
    "nORABLOCKSIZE",
    "sNOSBTLIBNAME",
    "sIGNORE_RMAN_WARNINGLIST",
    "sRacInstanceHostCheckEnable",
    tuningkey::c_snapRestore,
    "sRMANMAXOPENFILES",
    "sDISABLE_ORA_USE_NEWBROWSE",
    "nORATRACELEVEL",
    "sRMANFILESPERSET",
    "sOFFLINEINCREMENTALDCTMDBBACKUP",
    tuningkey::c_dctmIncrementalDb,
    "sIGNOREBKPDELETE",
    "sSKIPLOGPAHSECFBACKUP",
    "sORA_MERGE_INCREMENTAL_BACKUP_FORMAT",
    "sORA_CHECK_DATAFILESTATUS",
    tuningkey::c_resumeColdBackup,
    "sORADISABLE_SWITCH_DATAFILE",
    "IGNORE_IMPERSONATION",
    "sIGNORERMANWARNINGS",
    "sORA_MERGE_INCREMENTAL_DO_RECOVER_THEN_BACKUP",
    "sORA_MERGE_INCREMENTAL_TAG_VALUE",
    "sORA_MERGE_INCREMENTAL_DEBUG",
    "sORARUNBKPONDBROLE",
    "sUSE_BACKUPSET_TUNEPARAMS_FOR_INCR",
};

// The buffer a value's readers copy it into; the values this library does
// not read are held to the smallest one.
size_t ValueBuffer(const std::string& name)
{
    static const struct {
        const char* name;
        size_t buffer;
    } readHere[] = {
        {tuningkey::c_skipBackupBrowse, tuningbuf::c_skipBackupBrowse},
        {tuningkey::c_snapRestore, tuningbuf::c_snapRestore},
        {tuningkey::c_dctmIncrementalDb, tuningbuf::c_dctmSwitch},
        {tuningkey::c_resumeColdBackup, tuningbuf::c_resumeColdBackup},
    };
    for (const auto& reader : readHere)
        if (name == reader.name)
            return reader.buffer;
    // Any name not in the table gets the smallest buffer, tuningbuf::c_readElsewhere.
    return tuningbuf::c_readElsewhere;
}

// The configuration section holds other values the agent acts on (the
// environment it gives its children among them), so the server may set only
// what was asked for. Names compare exactly: the registry tells names apart
// by case, and a name that is not ours byte for byte is not ours.
bool AskedFor(const std::string& name)
{
    for (const auto& asked : c_syncedRegKeys)
        if (name == asked)
            return true;
    return false;
}

}  // namespace

TAVError OraBaseContext::SyncRegKeysFromVarnhubToClient()
{
    const OperationFailures op("OraBaseContext::SyncRegKeysFromVarnhubToClient",
                               "TAVError OraBaseContext::SyncRegKeysFromVarnhubToClient()");

    // SAP HANA jobs do not sync and do not touch the switch.
    if (GetAppType() == KY_APPTYPE_SAP_HANA)
        return TAVError::Success();

    KYPlatformInfo platform;
    std::string syncSwitch;
    // getString returns 0 on failure; the value is cleared so a missing switch reads as empty and
    // the sync runs, as it does for y or Y.
    if (platform.getString(c_syncSwitchSection, c_syncSwitchName, &syncSwitch) == 0) {
        ORA_DEBUG(Ev(), op.Tag(), "Fetch value for key [%s] failed. May be first job on client", c_syncSwitchName);
        syncSwitch.clear();
    }
    ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "key=[%s]", syncSwitch);
    if (!syncSwitch.empty() && syncSwitch != "y" && syncSwitch != "Y")
        return TAVError::Success();

    ORA_DEBUG_LVL(Ev(), op.Tag(), 9, "Syncing registry keys from Varnhub");
    typedef Tav::RegKey Key;
    typedef Tav::RegKeyList List;
    List request;
    CNMessageList names;
    for (const auto& name : c_syncedRegKeys) {
        Key key;
        key.setstring(Key::c_nameField, Key::c_nameTag, name, Key::c_classCheck, Key::c_nameCheck);
        names.push_back(key);
    }
    request.setlistobject(List::c_keysField, List::c_keysTag, names, List::c_classCheck, List::c_keysCheck);

    TavBackup server;
    // A failed fetch returns before the switch is written, so the next job tries again.
    if (server.fetchRegKeys(static_cast<uint32_t>(GetAppType()), GetJobId(), request) != 0)
        return op.Failure(ORA_MAKE_STRING("Fetching registry keys from Varnhub failed"));

    ORA_DEBUG_LVL(Ev(), op.Tag(), 9, "creating sync'ed registry keys under [%s] section", m_regSectionName);
    // The answer is read back from the request, so fetchRegKeys fills the object it was given; a
    // null list means no key is written but the switch is still set.
    const CNMessageList* answer = static_cast<const List&>(request).getlistobject(
        List::c_keysField, List::c_keysTag, List::c_classCheck, List::c_keysCheck);
    if (answer) {
        for (const CNMessageBase& entry : *answer) {
            // Entries without a value are skipped without a log line.
            if (!entry.isSet(Key::c_valueField, Key::c_classCheck, Key::c_valueCheck))
                continue;
            const std::string name =
                entry.getstring(Key::c_nameField, Key::c_nameTag, Key::c_classCheck, Key::c_nameCheck);
            const std::string value =
                entry.getstring(Key::c_valueField, Key::c_valueTag, Key::c_classCheck, Key::c_valueCheck);
            // The name is checked first, so values of names not asked for are never examined or
            // logged.
            if (!AskedFor(name)) {
                ORA_ERROR(Ev(), op.Tag(), c_refusedName, ShownText::Of(name, c_printedNameMax));
                continue;
            }
            if (SystemName::HoldsControl(value)) {
                ORA_ERROR(Ev(), op.Tag(), c_refusedControl, name);
                continue;
            }
            // One byte of the buffer is kept for the terminator: a buffer of 8 allows values of up
            // to 7 characters.
            const size_t longest = ValueBuffer(name) - 1;
            if (value.size() > longest) {
                ORA_ERROR(Ev(), op.Tag(), c_refusedLength, name, longest);
                continue;
            }
            ORA_DEBUG_LVL(Ev(), op.Tag(), 6, "got key [%s] value [%s]", name, value);
            // A failed write is only logged at debug level and does not stop the loop or the
            // switch update.
            if (platform.setString(m_regSectionName, name, value.c_str(), value.size()) == 0)
                ORA_DEBUG(Ev(), op.Tag(), "Error in creating registry key [%s] value [%s]", name, value);
        }
    }

    ORA_DEBUG_LVL(Ev(), op.Tag(), 9, "setting key [%s]", c_syncSwitchName);
    // The switch is set even when entries were refused; if this write fails, the function fails
    // although keys may already be written, and the next job syncs again.
    if (platform.setString(c_syncSwitchSection, c_syncSwitchName, c_syncSwitchDone, 1) == 0) {
        ORA_DEBUG(Ev(), op.Tag(), "Registry keys synced,but error while setting [%s] to [%s]", c_syncSwitchName,
                  c_syncSwitchDone);
        return op.Failure(ORA_MAKE_STRING("Updating Oracle registry keys from Varnhub to client failed"));
    }
    return TAVError::Success();
}
