#pragma once

#include <cstdint>
#include <string>

#include "index/TavUtilBrowse.h"

class DbContext;

// Index lookups of OSC log backups.
class OscLogBackupUtility {
public:
    // Looks up, in the index of the context's OSC log-backup subclient, the log
    // backup pieces written from `fromTime` on (`pieceName` empty: all of them).
    // On 0 the context's index browse response holds the items found and `item`
    // points at the first of them (null when there is none).
    static int LookupIndexForBackupPiece(DbContext& context, const std::string& pieceName,
                                         TavUtilBrowse::TavUtilBrowseItem*& item, int64_t fromTime);
};
