/*
 * Keeps an agent's first error in the agent's own buffer and, when asked, raises it on the job.
 * RecordRaw composes a printf-style message and hands it to Record. Record cuts the message, logs
 * every message and stores only the first. With raise and a job object, it also sends a SAP HANA
 * job's event or sets another job's pending cause.
 */
#include "agentshared/FirstError.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/PendingReason.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"

namespace {

// The text `format` and its values compose, whole.
std::string Composed(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string Composed(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    // The first pass measures on a copy, since a va_list can be walked only once; a format error
    // or an empty result gives an empty string, which Record then drops.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

int FirstError::RecordRaw(const Holder& holder, const char* tag, bool raise, const char* format, va_list args)
{
    if (!format || !*format)
        return -1;
    return Record(holder, tag, raise, ShownText::Of(Composed(format, args)));
}

int FirstError::Record(const Holder& holder, const char* tag, bool raise, const Shown& message)
{
    // An empty message is no error to report.
    if (message.empty())
        return -1;
    // 1021 characters and the full stop make 1022, and the copied terminator makes 1023, inside
    // the 1024-byte buffer.
    const Shown text = ShownText::Cut(message, c_textMax) + Shown::Own(".");

    ORA_DEBUG(holder.log, tag, "%s", text);
    // A non-empty buffer means a first error already stands, so this one is not stored.
    if (holder.text[0] != '\0') {
        if (holder.logWhenAlreadySet)
            ORA_DEBUG(holder.log, tag, "First error is already set to [%s]", Shown::Kept(holder.text));
        return -1;
    }
    std::memcpy(holder.text, text.c_str(), text.size() + 1);

    if (!raise || !holder.jobObject)
        return -1;
    if (holder.hana) {
        if (KYJobClient* client = holder.jobObject->GetJobObject()) {
            ORA_EVENT_ARGS(*client, text);
            client->setPendingCauseAndEvent(c_hanaFirstErrEvent, pendingreason::c_severity, 0, false,
                                            pendingreason::c_messageType, false, 0, 0, 0, 0);
        }
    } else {
        ORA_DEBUG(holder.log, tag, "m_jobObject->setPendingCause(%s)...", text);
        if (!holder.jobObject->setPendingCause(text))
            ORA_DEBUG(holder.log, tag, "m_jobObject->setPendingCause() failed.");
    }
    return -1;
}
