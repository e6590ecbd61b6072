/*
 * Carries out the on-demand steps that the single-instance and RAC contexts share: fetching the
 * job's content lines from the scheduler, splitting each line into an instance and its script, and
 * fetching the client's instances of one application type. The two fetching steps answer an empty
 * Shown on success and a failure text otherwise. The splitting step cannot fail; it logs each
 * malformed line and goes on.
 */
#include "contexts/OnDemandSteps.h"

#include "appmgr/ClientApplicationList.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "scheduler/SchedularInterfaceNet.h"

namespace {

const char c_scriptSeparator = '+';
const char c_scriptLoginSeparator = '@';

}  // namespace

namespace ondemand {

Shown ReadContentList(int64_t jobId, std::list<std::string>& lines)
{
    SchedularInterfaceNet scheduler;
    if (scheduler.getBackupFilesList(lines, jobId) != 0)
        return ORA_MAKE_STRING("Getting On-Demand instance list from Varnhub failed");
    return Shown();
}

void ReadScripts(EvEvent& event, const char* tag, const std::list<std::string>& lines, bool loginFirst,
                 std::vector<InstScript>& scripts)
{
    for (const std::string& line : lines) {
        // Only the first '+' splits the line: "db1+run{a}+b" gives the instance "db1" and the
        // script "run{a}+b".
        const size_t separator = line.find(c_scriptSeparator);
        if (separator == std::string::npos) {
            ORA_DEBUG(event, tag,
                      "Skipping the instance because there is no seperator '+' found in string = [%s] when parsing "
                      "for script",
                      line);
            continue;
        }
        std::string script = line.substr(separator + 1);
        if (loginFirst) {
            // For example, the line "inst1+rman@backup full" gives "rman@backup full", which is
            // cut to "backup full". A script without '@' is kept whole.
            const size_t login = script.find(c_scriptLoginSeparator);
            if (login != std::string::npos)
                script.erase(0, login + 1);
        }
        scripts.push_back(InstScript{line.substr(0, separator), script});
    }
}

Shown ReadClientInstances(long fendralId, unsigned int clientId, KYAppType appType, std::vector<int64_t>& ids,
                          std::vector<std::string>& names)
{
    ClientApplicationList applications;
    // A nonzero answer becomes a failure text that names the ids queried. On that path, ids and
    // names hold whatever the call left in them.
    if (applications.getInstanceList(ids, names, fendralId, clientId, appType, nullptr, 1) != 0)
        return ORA_MAKE_STRING("ClientApplicationList::getInstanceList failed for fdId=%ld, clientId=%ld, appType=%d",
                               static_cast<long>(fendralId), static_cast<long>(clientId), static_cast<int>(appType));
    return Shown();
}

}  // namespace ondemand
