/*
 * Parses "first:second" option values into two optional 32-bit numbers, and applies them to
 * -selonline. Leading colons are skipped, and anything after a second colon is ignored: "4:2:9"
 * gives 4 and 2, and ":3" gives 3 with no second. A part that is not a number marks the value
 * unread.
 */
#include "agentshared/ColonValue.h"

#include <cstring>
#include <string>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/WordNumber.h"
#include "event/EvEvent.h"

ColonValue::ColonValue(const char* value)
{
    if (!value)
        return;
    const char* first = value;
    while (*first == ':')
        ++first;
    const char* colon = std::strchr(first, ':');
    const std::string firstPart = colon ? std::string(first, colon) : std::string(first);
    if (!firstPart.empty())
        m_unread |= !(m_hasFirst = WordNumber32(firstPart.c_str(), m_first));
    // A trailing colon, as in "4:", adds no second part.
    if (colon && colon[1] != '\0') {
        const char* second = colon + 1;
        const char* third = std::strchr(second, ':');
        const std::string secondPart = third ? std::string(second, third) : std::string(second);
        m_unread |= !(m_hasSecond = WordNumber32(secondPart.c_str(), m_second));
    }
}

bool ColonValue::ReadSelOnline(const char* value, int& streams, int& group, EvEvent& event, const char* tag)
{
    // Parts that were not given leave the caller's `streams` and `group` unchanged, so these act
    // as defaults.
    const ColonValue parts(value);
    // An unreadable part is only logged here; success depends on the values that result.
    if (parts.Unread())
        ORA_DEBUG(event, tag, "-selonline value=[%s] is wrong.", value);
    if (parts.HasFirst())
        streams = parts.First();
    if (parts.HasSecond())
        group = parts.Second();
    if (streams <= 0) {
        ORA_DEBUG(event, tag, "-selonline value=[%s] is wrong.", value);
        return false;
    }
    // A group of 0 or below is logged but still accepted, and a negative group is raised to 0.
    if (group <= 0) {
        ORA_DEBUG(event, tag, "-selonline value=[%s] is wrong.", value);
        if (group < 0)
            group = 0;
    }
    return true;
}
