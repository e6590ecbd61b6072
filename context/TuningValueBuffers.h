#pragma once

#include <cstddef>

// The buffers that the synchronised tuning values are read into. A value the
// Varnhub server sends must fit its reader's buffer, with the terminating NUL:
// the registry-key sync refuses a longer one rather than let the reader cut it.
namespace tuningbuf {

const size_t c_skipBackupBrowse = 512;  // "sSKIPBACKUPBROWSE", the client hooks
const size_t c_snapRestore = 1024;      // "sSNAPRESTORE", snapshot-restore detection
const size_t c_resumeColdBackup = 128;  // "sORARESUMECOLDBACKUP", backup restart
const size_t c_dctmSwitch = 1024;       // the Documentum context's switches, "sINCREMENTALDCTMDBBACKUP"
// The values that only the agent executables read: the smallest buffer any
// configuration value is copied into, so that none of their readers cuts one.
const size_t c_readElsewhere = 128;

}  // namespace tuningbuf

// The names of the synchronised tuning values that this library reads.
namespace tuningkey {

const char* const c_skipBackupBrowse = "sSKIPBACKUPBROWSE";
const char* const c_snapRestore = "sSNAPRESTORE";
const char* const c_resumeColdBackup = "sORARESUMECOLDBACKUP";
const char* const c_dctmIncrementalDb = "sINCREMENTALDCTMDBBACKUP";

}  // namespace tuningkey
