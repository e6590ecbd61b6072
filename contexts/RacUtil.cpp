#include "contexts/RacUtil.h"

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

bool FindOptionValue(const std::string& line, const std::string& option, OptionValue& found)
{
    static const char* const blanks = " \t\n\v\f\r";
    const size_t optionPos = line.find(option);
    if (optionPos == std::string::npos)
        return false;
    // Positional, so that a value that is also a piece of the option text
    // ("-vm m") is not found inside the option itself.
    const size_t valuePos = line.find_first_not_of(blanks, optionPos + option.size());
    if (valuePos == std::string::npos)
        return false;
    const size_t valueEnd = line.find_first_of(blanks, valuePos);
    found.optionPos = optionPos;
    found.valuePos = valuePos;
    found.valueEnd = valueEnd == std::string::npos ? line.size() : valueEnd;
    return true;
}

}  // namespace racutil
