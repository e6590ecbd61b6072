#pragma once

#include <string>

#include "common/EvMessageContainer.h"
#include "common/TAVError.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

// How the context builds its failures: the text (already made by MakeString)
// goes into the failure and, passed as plain text, into the utility-library
// cause with failure code 1627 at the site's location.
namespace ctxfail {

const int c_failureCode = 1627;
const char* const c_sourceUnit = "OraBaseContext";

// A failure located in source unit `unit` (the concrete contexts name their own).
inline TAVError TextAt(const char* unit, bool report, const char* operation, const char* signature, int line,
                       const std::string& text)
{
    const FXCodeLocation here(unit, signature, line);
    return TAVError(report, operation, line, text, FXErrorUtil::ErrorErrNo(here, c_failureCode, "%s", text.c_str()));
}

inline TAVError Text(bool report, const char* operation, const char* signature, int line, const std::string& text)
{
    return TextAt(c_sourceUnit, report, operation, signature, line, text);
}

inline TAVError MessageAt(const char* unit, bool report, const char* operation, const char* signature, int line,
                          const EvMessageContainer& message, const char* literal)
{
    const FXCodeLocation here(unit, signature, line);
    return TAVError(report, operation, line, message, literal,
                    FXErrorUtil::ErrorErrNo(here, c_failureCode, "%s", literal));
}

inline TAVError Message(bool report, const char* operation, const char* signature, int line,
                        const EvMessageContainer& message, const char* literal)
{
    return MessageAt(c_sourceUnit, report, operation, signature, line, message, literal);
}

}  // namespace ctxfail
