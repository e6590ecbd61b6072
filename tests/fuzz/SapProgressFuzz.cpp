// The SAP phase-progress files as other processes of the job left them: the
// input's lines are the shares of the finished phases, the expected count and
// the processed count. A phase start, update and end read and write them and
// report a percentage; none of it may crash or step outside defined behaviour.
#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "job/SapJobProgress.h"
#include "jobmgr/KYBkpJobClient.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const char* const c_files[] = {
    "data.percent",           "control.percent", "log.percent", "config.percent", "cumulative_expected_phase_end",
    "progress_count_per_file"};
const int64_t c_jobId = 4711;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string directory = [] {
        const std::string dir = fuzz::TempDir() + "/progress";
        ::mkdir(dir.c_str(), 0700);
        // The debug switch is looked for here, not in the host's /tmp.
        ::setenv("ORA_SYSTEM_TEMP_DIR", dir.c_str(), 1);
        KyVirtualClock::Enable();
        return dir;
    }();
    fuzz::ResetSimulation();
    std::string rest(reinterpret_cast<const char*>(data), size);
    for (const char* file : c_files) {
        const size_t newline = rest.find('\n');
        const std::string line = rest.substr(0, newline);
        fuzz::WriteFile(directory + "/" + file, reinterpret_cast<const uint8_t*>(line.data()), line.size());
        rest = newline == std::string::npos ? "" : rest.substr(newline + 1);
    }
    KYBkpJobClient client;
    SapJobProgress progress(false, true, directory, c_jobId, "util_file", 10, 2, 1, 5, nullptr, &client);
    progress.StartPhase("data", 10);
    progress.UpdatePhase("data", 3, 0, 0, 0);
    progress.CompletePhase("data");
    return 0;
}
