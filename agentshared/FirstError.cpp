#include "agentshared/FirstError.h"

#include <cstdio>
#include <cstring>

#include "common/PendingReason.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"

int FirstError::Record(const Holder& holder, const char* tag, bool raise, const char* format, va_list args)
{
    if (!format || !*format)
        return -1;
    char text[c_textMax + 2];
    std::vsnprintf(text, c_textMax + 1, format, args);
    const size_t length = std::strlen(text);
    // An empty message is no error to report.
    if (length == 0)
        return -1;
    text[length] = '.';
    text[length + 1] = '\0';

    holder.log.Debug(tag, "%s", text);
    if (holder.text[0] != '\0') {
        if (holder.logWhenAlreadySet)
            holder.log.Debug(tag, "First error is already set to [%s]", holder.text);
        return -1;
    }
    std::memcpy(holder.text, text, length + 2);

    if (!raise || !holder.jobObject)
        return -1;
    if (holder.hana) {
        if (KYJobClient* client = holder.jobObject->GetJobObject()) {
            *client << holder.text;
            client->setPendingCauseAndEvent(c_hanaFirstErrEvent, pendingreason::c_severity, 0, false,
                                            pendingreason::c_messageType, false, 0, 0, 0, 0);
        }
    } else {
        holder.log.Debug(tag, "m_jobObject->setPendingCause(%s)...", holder.text);
        if (!holder.jobObject->setPendingCause(holder.text))
            holder.log.Debug(tag, "m_jobObject->setPendingCause() failed.");
    }
    return -1;
}
