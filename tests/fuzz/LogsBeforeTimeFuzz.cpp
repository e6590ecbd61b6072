// The restore options that set how far back a snapshot restore without
// data looks for logs, read as OraBaseContext::CheckForSnapRestore goes to
// its logs query. Every line of the input is "key=value" and sets one
// option's text (a key not given leaves it unset): archive (logs only),
// kind, start and end (the log range), recover, point and time (the
// recovery point). Whatever they hold, the detection makes at most one logs
// query, and when every value it reads is given, that query looks before
// the range's end for a logs-only restore whose range is by time, before
// the recovery time for a recovery to a time, each number as the text gives
// it (leading blanks and a sign, then digits; none or beyond range is 0).
#include <cctype>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "util/KyTime.h"

namespace {

using fuzz::Check;
using namespace taskopt::restore;
using namespace taskopt::snapshot;
typedef OraBaseContext C;

const size_t c_maxInput = 4096;
const size_t c_maxLines = 12;
const long long c_jobId = 1234;
const int64_t c_instanceId = 7;
const uint64_t c_clientId = 2;
const long c_subclientId = 5;
const char* const c_logRangeByTime = "2";
const char* const c_recoverToTime = "1";

const std::pair<const char*, uint32_t> c_options[] = {
    {"archive", c_optArchiveLog},    {"kind", c_optLogRangeKind}, {"start", c_optLogRangeStart},
    {"end", c_optLogRangeEnd},       {"recover", c_optRecover},   {"point", c_optRecoverPointKind},
    {"time", c_optRecoverPointTime},
};

typedef std::map<std::string, std::string> Values;

// The number a text gives, read apart from the product's reading: 0 when it
// has no digits or its number is beyond a long.
long long Number(const std::string& text)
{
    bool negative = false;
    size_t at = fuzz::DigitsStart(text, negative);
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return 0;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const unsigned long long digit = static_cast<unsigned long long>(text[at] - '0');
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

bool Given(const Values& values, const char* key) { return values.count(key) != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareAgentFoldersOnce();
    if (size > c_maxInput)
        return 0;
    Values values = fuzz::KeyValues(fuzz::Lines(data, size, c_maxLines));

    fuzz::ResetSimulation();
    for (const auto& option : c_options)
        if (Given(values, option.first))
            sim::JobManager().SetOption(c_jobId, option.second, values[option.first]);
    // A recovery is checked for a snapshot only when the restore asks for one.
    sim::JobManager().SetBoolOption(c_jobId, c_optRestoreFromSnap, true);

    EvEvent event;
    fuzz::FuzzContext ctx;
    ctx.SetEvent(&event);
    ctx.SetJobId(c_jobId);
    ctx.SetSubclientId(c_subclientId);
    ctx.SetFendralId(1);
    ctx.SetAppType(KY_APPTYPE_ORACLE);
    ctx.SetJobMode(C::eJmRestore | C::eJmDataRestorePhase);
    ctx.SetInstanceId(c_instanceId);
    ctx.SetClientId(static_cast<unsigned int>(c_clientId));
    ctx.SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    const long long now = KyGetTime();
    ctx.CheckForSnapRestore();

    const std::vector<sim::CallRecord> queries =
        sim::Simulation::Get().CallsTo(sim::call::ArMgrClientAPI::getArchFileListByTime);
    Check(queries.size() <= 1);
    const bool logsOnly = Number(values["archive"]) == 1;
    const bool recover = !logsOnly && Number(values["recover"]) == 1;
    // Either asks for the check, and so for the query.
    if (logsOnly || recover)
        Check(queries.size() == 1);
    if (queries.empty())
        return 0;
    Check(queries[0].args.size() > 5);
    const std::string& before = queries[0].args[5];
    if (logsOnly && Given(values, "kind") && Given(values, "start") && Given(values, "end")) {
        const bool byTime = Number(values["kind"]) == Number(c_logRangeByTime);
        const bool bounded = byTime && !values["start"].empty() && !values["end"].empty();
        Check(before == std::to_string(bounded ? Number(values["end"]) : 0));
    }
    if (recover && Given(values, "point") && Given(values, "time")) {
        const bool toTime = Number(values["point"]) == Number(c_recoverToTime) && !values["time"].empty();
        // Without a time of its own the recovery looks before the restore's start.
        if (toTime)
            Check(before == std::to_string(Number(values["time"])));
        else
            Check(std::stoll(before) >= now);
    }
    return 0;
}
