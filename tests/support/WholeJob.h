#pragma once

#include <string>
#include <vector>

#include "sim/SimScenarioJobs.h"
#include "tests/support/FaultSweep.h"

// Whole jobs of a scenario file, run the way an agent executable runs them
// (the demo agent's steps): start-up, preparation, the nothing-to-do check,
// the job object, RMAN's files with progress, the backup attributes,
// completion and finalize. The outcome of a run is what the job told the job
// manager and the Varnhub server (JobReports.h) and what it handed to RMAN
// (the client command line, the Oracle properties, streams and modes).
namespace wholejob {

using sim::ScenarioJob;

enum class Agent { Newer, Older };

// Loads the files in order into the simulation, the local configuration
// ([localconfig] "Section/name = value") into the registry and the jobs
// ([demojob]) into a table of their own; a later file adds to and overrides
// an earlier one. Answers an empty text, or what was wrong. Registry and
// simulation are the caller's to reset first.
std::string Load(const std::vector<std::string>& files);

// The job of that name from the last Load; null when there is none.
const ScenarioJob* Find(const std::string& name);

// The folders a run writes to (install, temporary, registry, run, lock and
// shared temporary), under `root`, made empty and owner-only, as the demo
// agent makes them; the stand-ins are pointed at them. False when one could
// not be made.
bool MakeFolders(const std::string& root);
// The stand-ins' folder settings taken back.
void ForgetFolders();

// Runs the job through the agent on the virtual clock. A step that fails
// ends the run as a failure naming the step and the job's first error; a
// failure that told the job manager nothing (no pending reason, no event) is
// marked silent. A success carries the reports and the hand-over as text.
SweepOutcome Run(const ScenarioJob& job, Agent agent);

}  // namespace wholejob
