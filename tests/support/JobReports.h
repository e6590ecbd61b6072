#pragma once

#include <string>
#include <vector>

#include "sim/Simulation.h"

// What a job told the job manager, the Varnhub server and its peers, read
// from the simulation's recorded calls: the calls that carry data out (job
// reports, pending reasons and events, stored procedures, record and
// configuration updates, messages sent), one line each with its arguments,
// in order. Reads are left out: a run that reads differently but reports the
// same has the same reports.
namespace jobreports {

// True when a call of this name carries data out of the job.
bool IsReport(const std::string& callName);

// The reports among `calls`, one line each.
std::vector<std::string> Reports(const std::vector<sim::CallRecord>& calls);

// The reports of everything recorded since the last reset, one line each.
std::string Snapshot();

// True when a pending reason or an event went out: a failure someone was told of.
bool ToldReason(const std::vector<sim::CallRecord>& calls);

}  // namespace jobreports
