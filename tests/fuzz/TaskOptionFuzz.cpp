// A task option's text as the job manager hands it: every typed read answers
// and leaves its preset alone unless the text is a value of its type.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimJobManager.h"

namespace {

const uint64_t c_jobId = 4711;
const uint32_t c_optionId = 0x4cbc8bb3;
const int32_t c_presetInt = 17;
const uint64_t c_presetInt64 = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    sim::JobManager().SetOption(c_jobId, c_optionId, std::string(reinterpret_cast<const char*>(data), size));
    const auto readAll = [](auto& task) {
        int32_t number = c_presetInt;
        uint64_t wide = c_presetInt64;
        bool flag = true;
        std::string text;
        if (task.getIntOption(c_optionId, number) != 0 && number != c_presetInt)
            std::abort();
        if (task.getInt64Option(c_optionId, wide) != 0 && wide != c_presetInt64)
            std::abort();
        if (task.getBoolOption(c_optionId, flag) != 0 && !flag)
            std::abort();
        task.getStringOption(c_optionId, text);
    };
    EvBkpTask backup(c_jobId, 1, nullptr);
    EvRstTask restore(c_jobId, 0, nullptr, false);
    readAll(backup);
    readAll(restore);
    return 0;
}
