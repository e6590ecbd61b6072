#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "common/ShownText.h"
#include "contexts/InstScript.h"

class EvEvent;

// The steps that the single-instance and the RAC on-demand contexts take
// alike. A step that can fail answers its failure text (empty when it did
// not fail), which the context's operation builds its failure from.
namespace ondemand {

// The job's content lines from the scheduler, one instance and its script a
// line.
Shown ReadContentList(int64_t jobId, std::list<std::string>& lines);

// Each content line split at its first '+' into the instance and its script;
// a line without one is logged under `tag` and skipped. With `loginFirst`
// (RAC) a script may start with the login it runs as, up to its first '@',
// which is not kept.
void ReadScripts(EvEvent& event, const char* tag, const std::list<std::string>& lines, bool loginFirst,
                 std::vector<InstScript>& scripts);

// The ids and names of the client's instances of `appType`, in the server's
// order.
Shown ReadClientInstances(long fendralId, unsigned int clientId, KYAppType appType, std::vector<int64_t>& ids,
                          std::vector<std::string>& names);

}  // namespace ondemand
