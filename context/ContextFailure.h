#pragma once

#include <string>

#include "common/EvMessageContainer.h"
#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "common/TAVError.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

// How the context builds its failures: the text (made by MakeString's rules
// through ORA_MAKE_STRING, so shown) goes into the failure and, passed as
// plain text, into the utility-library cause with failure code 1627 at the
// site's location.
namespace ctxfail {

const int c_failureCode = 1627;
const char* const c_sourceUnit = "OraBaseContext";

// A failure located in source unit `unit` (the concrete contexts name their own).
inline TAVError TextAt(const char* unit, bool report, const char* operation, const char* signature, int line,
                       const Shown& text)
{
    const FXCodeLocation here(unit, signature, line);
    return TAVError(report, operation, line, text, ORA_ERRNO(here, c_failureCode, "%s", text));
}

inline TAVError Text(bool report, const char* operation, const char* signature, int line, const Shown& text)
{
    return TextAt(c_sourceUnit, report, operation, signature, line, text);
}

// The records a failed read names ("Query of <record> [<what>] failed").
const char* const c_instanceProperty = "instance property";
const char* const c_subclientOption = "sub-client option";
const char* const c_clientProperty = "client property";
const char* const c_backupOption = "backup option";
const char* const c_restoreOption = "restore option";
const char* const c_restoreTaskValue = "restore task value";

// A platform read that failed, as distinct from a value that is not set: the
// job must not go on with the preset standing in for what it asked for, so
// the failure is reported, naming the record and what could not be read.
inline TAVError ReadFailedAt(const char* unit, const char* operation, const char* signature, int line,
                             const char* record, const char* what)
{
    return TextAt(unit, true, operation, signature, line, ORA_MAKE_STRING("Query of %s [%s] failed", record, what));
}

inline TAVError ReadFailed(const char* operation, const char* signature, int line, const char* record, const char* what)
{
    return ReadFailedAt(c_sourceUnit, operation, signature, line, record, what);
}

// The job manager's task reads answer 0 when read and a positive value when
// the task does not hold the option; a failed query answers below 0.
inline bool TaskReadFailed(int answer) { return answer < 0; }

inline TAVError MessageAt(const char* unit, bool report, const char* operation, const char* signature, int line,
                          const EvMessageContainer& message, const char* literal)
{
    const FXCodeLocation here(unit, signature, line);
    return TAVError(report, operation, line, message, literal, ORA_ERRNO(here, c_failureCode, "%s", literal));
}

inline TAVError Message(bool report, const char* operation, const char* signature, int line,
                        const EvMessageContainer& message, const char* literal)
{
    return MessageAt(c_sourceUnit, report, operation, signature, line, message, literal);
}

}  // namespace ctxfail
