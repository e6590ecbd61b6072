#include "agentshared/FirstError.h"

#include <cstdio>
#include <cstring>

#include "common/PendingReason.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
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

    // The values came through ORA_FIRST_ERR, so the text and the kept first
    // error are shown already.
    ORA_DEBUG(holder.log, tag, "%s", Shown::Kept(text));
    if (holder.text[0] != '\0') {
        if (holder.logWhenAlreadySet)
            ORA_DEBUG(holder.log, tag, "First error is already set to [%s]", Shown::Kept(holder.text));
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
        ORA_DEBUG(holder.log, tag, "m_jobObject->setPendingCause(%s)...", Shown::Kept(holder.text));
        if (!holder.jobObject->setPendingCause(holder.text))
            ORA_DEBUG(holder.log, tag, "m_jobObject->setPendingCause() failed.");
    }
    return -1;
}
