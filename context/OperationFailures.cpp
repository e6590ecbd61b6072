#include "context/OperationFailures.h"

#include "common/MakeString.h"
#include "common/ShownFormat.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

TAVError OperationFailures::Unread(const char* record, const char* what, int line) const
{
    return Text(true, ORA_MAKE_STRING("Query of %s [%s] failed", record, what), line);
}

// The text (made by MakeString's rules through ORA_MAKE_STRING, so shown)
// goes into the failure and, passed as plain text, into the cause.
TAVError OperationFailures::Text(bool report, const Shown& text, int line) const
{
    const FXCodeLocation here(m_unit, m_signature, line);
    return TAVError(report, m_operation, line, text, ORA_ERRNO(here, ctxfail::c_failureCode, "%s", text));
}

TAVError OperationFailures::MessageText(bool report, const EvMessageContainer& message, const char* literal,
                                        int line) const
{
    const FXCodeLocation here(m_unit, m_signature, line);
    return TAVError(report, m_operation, line, message, literal,
                    ORA_ERRNO(here, ctxfail::c_failureCode, "%s", literal));
}
