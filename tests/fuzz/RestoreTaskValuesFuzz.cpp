// The restore task's values the context factory reads for a restore job
// without a subclient (OraAgentBase20::CreateContext): the destination
// client, the source application type and the table-restore flags, then for
// a table-level restore the source client. The input's first line holds
// options ('r' the destination client is a RAC node, 'R' so is the source
// client, a digit arms a failure of one query); every further line is
// "key=value" (a key not given is not set): dest, apptype, srcclient (decimal
// numbers; a text that is none leaves the value unset) and flags (the option's
// text as it is). Clients 2 and 3 exist. Whatever they hold, a failed query
// that was reached gives no context, and a context is made exactly for a
// supported application type as given (a RAC restore onto a known client that
// is no RAC node becomes an Oracle one), of that type, a table-level restore
// exactly when the flags are a number with the table bit.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "event/EvEvent.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;
typedef OraBaseContext C;

const size_t c_maxInput = 4096;
const size_t c_maxLines = 16;
const long long c_restoreJobId = 1002;
const int64_t c_knownClients[] = {2, 3};

const sim::CallName* const c_restoreFailures[] = {
    &sim::call::EvRstTask::getDestClientId, &sim::call::EvRstTask::getSrcAppType, &sim::call::EvRstTask::getInt64Option,
    &sim::call::EvRstTask::getSrcClientId,  &sim::call::KYClient::lookup,
};
const size_t c_restoreFailureCount = sizeof(c_restoreFailures) / sizeof(c_restoreFailures[0]);

bool Known(int64_t client)
{
    for (const int64_t known : c_knownClients)
        if (client == known)
            return true;
    return false;
}

bool Supported(int64_t type)
{
    for (const KYAppType supported :
         {KY_APPTYPE_ORACLE_RAC, KY_APPTYPE_SAP_ORACLE, KY_APPTYPE_SAP_HANA, KY_APPTYPE_ORACLE_OLD, KY_APPTYPE_ORACLE,
          KY_APPTYPE_ORACLE_ALT, KY_APPTYPE_DOCUMENTUM, KY_APPTYPE_MYSQL})
        if (type == static_cast<int64_t>(supported))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareAgentFoldersOnce();
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    bool destRac = false;
    bool srcRac = false;
    const sim::CallName* failure = nullptr;
    if (!lines.empty())
        for (const char c : lines[0]) {
            if (c == 'r')
                destRac = true;
            else if (c == 'R')
                srcRac = true;
            else if (c >= '0' && static_cast<size_t>(c - '0') < c_restoreFailureCount)
                failure = c_restoreFailures[c - '0'];
        }
    std::map<std::string, std::string> values = fuzz::KeyValues(lines, 1);
    std::map<std::string, int64_t> ids;
    for (const char* key : {"dest", "apptype", "srcclient"}) {
        long long number = 0;
        if (values.count(key) && sim::ParseNumber(values[key], number))
            ids[key] = number;
    }

    fuzz::ResetSimulation();
    sim::AppMgr().AddClient(c_knownClients[0], "cl2", "cl2.example.com").rac = destRac;
    sim::AppMgr().AddClient(c_knownClients[1], "cl3", "cl3.example.com").rac = srcRac;
    const char* const idKeys[][2] = {{"dest", "destClientId"}, {"apptype", "srcAppType"}, {"srcclient", "srcClientId"}};
    for (const auto& key : idKeys)
        if (ids.count(key[0]))
            sim::JobManager().SetId(c_restoreJobId, key[1], ids[key[0]]);
    if (values.count("flags"))
        sim::JobManager().SetOption(c_restoreJobId, taskopt::tablerestore::c_optTableRestoreFlags, values["flags"]);
    if (failure)
        sim::Simulation::Get().FailIfReached(*failure);

    std::string words[] = {"agent", "RESTORE", std::to_string(c_restoreJobId), "-p", "2"};
    char* argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0], nullptr};
    EvEvent event;
    const boost::shared_ptr<OraBaseContext> context =
        OraAgentBase20::CreateContext(5, argv, 0, "fuzz", &event, eContextInitBasic);
    if (failure && sim::Simulation::Get().Count(*failure) > 0) {
        Check(!context);
        return 0;
    }
    if (failure)
        return 0;

    // The model: the type as given; a RAC one onto a client named and known
    // that is no RAC node is an Oracle one, onto an unknown one none at all.
    const int64_t dest = ids.count("dest") ? ids["dest"] : 0;
    int64_t type = ids.count("apptype") ? ids["apptype"] : 0;
    bool made = true;
    if (type == KY_APPTYPE_ORACLE_RAC && dest != 0) {
        if (!Known(dest))
            made = false;
        else if (!(dest == c_knownClients[0] ? destRac : srcRac))
            type = KY_APPTYPE_ORACLE;
    }
    unsigned long long flags = 0;
    if (values.count("flags") && !sim::ParseUnsigned(values["flags"], flags))
        flags = 0;
    const bool tableRestore = (flags & taskopt::tablerestore::c_bitTableRestore) != 0;
    // A table-level restore asks the source client whether it is a RAC node
    // unless the auxiliary instance is named: one named that cannot be asked
    // gives no context; a RAC node's restore may go to its RAC control host.
    const int64_t srcClient = ids.count("srcclient") ? ids["srcclient"] : 0;
    const bool asksSource = made && tableRestore && !(flags & taskopt::tablerestore::c_bitAuxiliaryNamed);
    if (asksSource && srcClient != 0 && !Known(srcClient))
        made = false;
    const bool racSource = asksSource && Known(srcClient) && (srcClient == c_knownClients[0] ? destRac : srcRac);
    made = made && Supported(type);
    if (!racSource)
        Check(static_cast<bool>(context) == made);
    if (!context)
        return 0;
    Check(static_cast<int64_t>(context->GetAppType()) == type ||
          (racSource && context->GetAppType() == KY_APPTYPE_ORACLE_RAC));
    Check(((context->GetJobMode() & C::eJmTableRestore) != 0) == tableRestore);
    return 0;
}
