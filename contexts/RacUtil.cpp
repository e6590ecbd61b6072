#include "contexts/RacUtil.h"

#include <atomic>

#include "common/RawEventArguments.h"
#include "contexts/KyOracleRacInstance.h"
#include "event/EvEvent.h"

bool IsDataStreamZero(KyOracleRacInstance node) { return node.GetDataStreamNumber() == 0; }

bool IsLogStreamZero(KyOracleRacInstance node) { return node.GetLogStreamNumber() == 0; }

bool IsAllocatedStreamZero(KyOracleRacInstance node) { return node.GetAllocatedStream() == 0; }

namespace racutil {

EvEvent& Ev(EvEvent* event)
{
    if (event)
        return *event;
    // Made at the first call, as the process's job is known by then, and
    // published without a lock (or a static's guard) that a child forked
    // meanwhile could inherit held; of two made at once, one is kept.
    static std::atomic<EvEvent*> fallback{nullptr};
    EvEvent* kept = fallback.load();
    if (!kept) {
        EvEvent* made = new EvEvent();  // lives as long as the process
        if (fallback.compare_exchange_strong(kept, made))
            kept = made;
        else
            delete made;
    }
    return *kept;
}

}  // namespace racutil
