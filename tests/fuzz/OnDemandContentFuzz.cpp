// The on-demand content of a schedule as the scheduler hands it: the first
// input line is the stream-count option's text, every further line a content
// line. Each entry made is an instance name without '+' and the rest of a
// content line; a stream count is a number whatever the text.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "contexts/OnDemandContext.h"
#include "event/EvEvent.h"
#include "sim/SimScheduler.h"

namespace {

const int64_t c_jobId = 4711;
const int c_optStreamsData = OnDemandContext::c_optStreamsData;
const unsigned long long c_dataBackup = OnDemandContext::eJmBackup | OnDemandContext::eJmDataPhase;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    std::string option;
    std::string content;
    fuzz::SplitFirstLine(data, size, option, content);
    sim::Scheduler().SetTaskOption(c_jobId, c_optStreamsData, option);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= content.size();) {
        const size_t end = content.find('\n', start);
        const std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        sim::Scheduler().AddContentLine(c_jobId, line);
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    EvEvent event;
    OnDemandContext ctx;
    ctx.SetEvent(&event);
    ctx.SetJobId(c_jobId);
    ctx.SetJobMode(c_dataBackup);
    if (ctx.GetODInstanceList().IsError() || ctx.GetScriptsForODInstances().IsError())
        std::abort();
    if (ctx.GetInstanceScripts().size() > lines.size())
        std::abort();
    size_t line = 0;
    for (const InstScript& entry : ctx.GetInstanceScripts()) {
        if (entry.m_instanceName.find('+') != std::string::npos)
            std::abort();
        const std::string whole = entry.m_instanceName + "+" + entry.m_script;
        while (line < lines.size() && lines[line] != whole)
            ++line;
        if (line == lines.size())
            std::abort();  // entries follow the content lines in order
        ++line;
    }
    // Any number is a count here, "-1" included: only a failure is wrong.
    int streams = 0;
    if (ctx.GetODStreamNum(streams).IsError())
        std::abort();
    return 0;
}
