#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/EvMessageContainer.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "common/TAVError.h"
#include "context/OperationFailures.h"

// The index paths of a table-level restore, shared by both indexing versions:
// "/TblView/<db>/<user>/<table>/<tablespace>" for a table and
// "/+TblSpaceDep+/<sid>/<tablespace>/<tablespace>" for a dependency, with
// either separator.
namespace idxpath {

const char* const c_tableView = "/TblView";
const char* const c_tableViewMarker = "TblView";
const char* const c_dependencyRoot = "/+TblSpaceDep+/";
const char* const c_dependencyMarker = "+TblSpaceDep+";
// Dependencies are indexed from this Oracle version on (compared as text).
const char* const c_minDependencyVersion = "11.2";

inline bool IsDependencyPath(const std::string& path)
{
    return path.compare(1, std::strlen(c_dependencyMarker), c_dependencyMarker) == 0;
}

inline bool HasDependencies(const std::string& oracleVersion)
{
    return !oracleVersion.empty() && oracleVersion.compare(0, 4, c_minDependencyVersion) >= 0;
}

inline std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The index failure event.
const int32_t c_evLookupFailed = 0x1200002F;

// A lookup that left the tables or tablespaces empty, or failed: reported with
// the index failure event.
inline TAVError LookupFailure(const OperationFailures& operation, const char* text, int line = __builtin_LINE())
{
    EvMessageContainer message;
    message.SetMessageID(c_evLookupFailed, true);
    ORA_EVENT_ARGS(message, Shown::Own("Failed to fetch tables selected for restore from Indexing"),
                   Shown::Own("Please check the logs and connectivity between Varnhub and Quayhost"));
    return operation.Message(message, text, line);
}

}  // namespace idxpath
