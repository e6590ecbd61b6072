#include "contexts/RacUtil.h"

#include <cstring>

#include "appmgr/OracleRacInstanceInfo.h"
#include "contexts/KyOracleRacInstance.h"
#include "event/EvEvent.h"

OracleRACInstaneStatus RacInstanceStatusOf(const OracleRacInstanceInfo& info)
{
    return static_cast<OracleRACInstaneStatus>(static_cast<int32_t>(info.m_status));
}

bool IsDataStreamZero(KyOracleRacInstance node) { return node.GetDataStreamNumber() == 0; }

bool IsLogStreamZero(KyOracleRacInstance node) { return node.GetLogStreamNumber() == 0; }

bool IsAllocatedStreamZero(KyOracleRacInstance node) { return node.GetAllocatedStream() == 0; }

namespace racutil {

EvEvent& Ev(EvEvent* event)
{
    static EvEvent* const fallback = new EvEvent();  // lives as long as the process
    return event ? *event : *fallback;
}

namespace {

const char c_quote = '"';

bool IsBlank(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }

}  // namespace

bool FindOptionValue(const std::string& line, const std::string& option, OptionValue& found)
{
    // Read as a splitter that honours double quotes reads the line: text
    // between quotes belongs to a value ("-cn \"a -j 5\""), so an option
    // there is none.
    bool quoted = false;
    for (size_t at = 0; at < line.size(); ++at) {
        if (quoted || line.compare(at, option.size(), option) != 0) {
            quoted = quoted != (line[at] == c_quote);
            continue;
        }
        // Positional, so that a value that is also a piece of the option text
        // ("-vm m") is not found inside the option itself.
        size_t valuePos = at + option.size();
        while (valuePos < line.size() && IsBlank(line[valuePos]))
            ++valuePos;
        if (valuePos == line.size())
            return false;
        // The value is one word: it ends at the first blank outside quotes.
        size_t valueEnd = valuePos;
        bool inValue = false;
        for (; valueEnd < line.size(); ++valueEnd) {
            if (line[valueEnd] == c_quote)
                inValue = !inValue;
            else if (!inValue && IsBlank(line[valueEnd]))
                break;
        }
        found.optionPos = at;
        found.valuePos = valuePos;
        found.valueEnd = valueEnd;
        return true;
    }
    return false;
}

}  // namespace racutil
