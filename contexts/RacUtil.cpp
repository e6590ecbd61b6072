#include "contexts/RacUtil.h"

#include "common/RawEventArguments.h"
#include "contexts/KyOracleRacInstance.h"
#include "event/EvEvent.h"

bool IsDataStreamZero(KyOracleRacInstance node) { return node.GetDataStreamNumber() == 0; }

bool IsLogStreamZero(KyOracleRacInstance node) { return node.GetLogStreamNumber() == 0; }

bool IsAllocatedStreamZero(KyOracleRacInstance node) { return node.GetAllocatedStream() == 0; }

namespace racutil {

EvEvent& Ev(EvEvent* event)
{
    static EvEvent* const fallback = new EvEvent();  // lives as long as the process
    return event ? *event : *fallback;
}

}  // namespace racutil
