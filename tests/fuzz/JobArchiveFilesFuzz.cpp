// The archive files the archive manager lists for a job's restart, as both
// agents and the context read them. The input's first line holds options
// ('l' the log phase, a digit the archive manager's failure answer); every
// further line is one archive file: a kind letter (D data, L logs, M
// snapshot metadata of this job; X data of another job, F data of another
// Fendral), then its id, leading id, further id and size (decimal), a blank
// and its name (any bytes). Whatever the list holds, a restart is found
// exactly when a named file of the job and phase is listed, from that file
// (the first listed for the agent, the earliest leading id for the older
// agent, the lowest id for the context), and the agent keeps every named
// piece of the job and phase and nothing else.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "agentshared/JobArchiveFiles.h"
#include "common/ArchDataTypes.h"
#include "legacy/OraAgentBase.h"
#include "sim/SimArchiveManager.h"
#include "sim/Simulation.h"

namespace {

const size_t c_maxInput = 16 * 1024;
const size_t c_maxLines = 128;
const int64_t c_jobId = 1234;
const int64_t c_fendralId = 2;
const int32_t c_snapshotMetadata = 6;

typedef OraBaseContext C;

using fuzz::Check;

using fuzz::Agent;
using fuzz::LegacyAgent;

uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value & 0xffffffffULL); }

sim::SimArchiveFile FileOf(const std::string& line)
{
    sim::SimArchiveFile file;
    file.jobId = c_jobId;
    file.fendralId = c_fendralId;
    switch (line.empty() ? 'D' : line[0]) {
    case 'L':
        file.dataType = archtype::c_logs;
        break;
    case 'M':
        file.dataType = c_snapshotMetadata;
        break;
    case 'X':
        file.jobId = c_jobId + 1;
        break;
    case 'F':
        file.fendralId = c_fendralId + 1;
        break;
    default:
        break;
    }
    const char* text = line.empty() ? "" : line.c_str() + 1;
    char* end = nullptr;
    file.id = std::strtoll(text, &end, 10);
    file.leadingId = std::strtoll(end, &end, 10);
    file.furtherId = std::strtoll(end, &end, 10);
    file.size = std::strtoll(end, &end, 10);
    size_t at = static_cast<size_t>(end - line.c_str());
    if (at < line.size() && line[at] == ' ')
        ++at;
    file.name = at < line.size() ? line.substr(at) : std::string();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    bool logPhase = false;
    int failure = 0;
    if (!lines.empty())
        for (const char c : lines[0]) {
            if (c == 'l')
                logPhase = true;
            else if (c >= '0' && c <= '9')
                failure = c - '0';
        }
    const int32_t type = logPhase ? archtype::c_logs : archtype::c_data;

    // The named files of the job and phase, in list order, and the names of
    // every other file.
    std::vector<sim::SimArchiveFile> named;
    std::set<std::string> othersOnly;
    for (size_t i = 1; i < lines.size(); ++i) {
        const sim::SimArchiveFile& file = sim::ArchiveManager().AddFile(FileOf(lines[i]));
        const bool ours = file.jobId == c_jobId && file.fendralId == c_fendralId && file.dataType == type;
        if (ours && archtype::IsNamed(file.name))
            named.push_back(file);
        else
            othersOnly.insert(file.name);
    }
    for (const sim::SimArchiveFile& file : named)
        othersOnly.erase(file.name);
    if (failure)
        sim::Simulation::Get().FailIfReached(sim::call::ArMgrClientAPI::getArchFileListForJob, 0, failure);
    const bool failed = failure > 1;
    const bool restart = !named.empty() && failure == 0;

    // The list itself: the job's files of the phase, named or not.
    std::vector<GetArchFileListForJobRetFD_t> files;
    const int answer = JobArchiveFiles::List(c_fendralId, c_jobId, !logPhase, files);
    Check(failure ? answer == failure : (answer == 0) == !files.empty());
    for (const GetArchFileListForJobRetFD_t& file : files)
        Check(file.m_fileType == static_cast<uint64_t>(type));

    {
        Agent agent;
        fuzz::FuzzContext* context = new fuzz::FuzzContext();
        agent.m_context.reset(context);
        context->SetJobMode(C::eJmBackup | (logPhase ? C::eJmLogsPhase : C::eJmDataPhase));
        context->SetJobId(c_jobId);
        context->SetFendralId(c_fendralId);
        context->SetRestartMode(true);
        Check(agent.GetLastArchFileNameOfJob() == (failed ? -1 : 0));
        Check(context->GetRestartMode() == restart);
        if (restart)
            Check(context->GetLastArchFileName() == named.front().name);
        std::set<std::string> names;
        for (const sim::SimArchiveFile& file : named)
            names.insert(file.name);
        size_t kept = 0;
        agent.m_pieceStore.IterateMap([&kept](const RmanPiece&) { ++kept; }, 1);
        Check(kept == (restart ? names.size() : 0));
        // A name listed again keeps the later entry's identity.
        for (size_t i = 0; restart && i < named.size(); ++i) {
            const RmanPiece* piece = agent.m_pieceStore.GetPieceByName(named[i].name);
            Check(piece && piece->m_fileType == type);
            bool last = true;
            for (size_t j = i + 1; j < named.size(); ++j)
                last = last && named[j].name != named[i].name;
            if (last)
                Check(piece->m_size == named[i].size && piece->m_afileId.m_part1 == Low32(named[i].id) &&
                      piece->m_afileId.m_part2 == Low32(named[i].furtherId) &&
                      piece->m_afileId.m_part3 == Low32(named[i].leadingId));
        }
        for (const std::string& name : othersOnly)
            Check(!agent.m_pieceStore.GetPieceByName(name));
    }

    {
        LegacyAgent agent;
        agent.m_initArgs.fdId = c_fendralId;
        agent.m_initArgs.jobId = c_jobId;
        agent.m_dataBackup = !logPhase;
        agent.m_restart = true;
        Check(agent.GetLastArchFileNameOfJob() == (failed ? -1 : 0));
        if (!failed) {
            Check(agent.m_restart == restart);
            const sim::SimArchiveFile* earliest = nullptr;
            for (const sim::SimArchiveFile& file : named)
                if (!earliest || static_cast<uint64_t>(file.leadingId) < static_cast<uint64_t>(earliest->leadingId))
                    earliest = &file;
            // The older agent keeps the name as a C text.
            if (restart)
                Check(agent.m_lastArchFName && std::string(agent.m_lastArchFName) == earliest->name.c_str());
        }
    }

    {
        fuzz::FuzzContext context;
        context.SetJobMode(C::eJmBackup | (logPhase ? C::eJmLogsPhase : C::eJmDataPhase));
        context.SetJobId(c_jobId);
        context.SetFendralId(c_fendralId);
        context.SetRestartMode(true);
        Check(context.GetLastArchFileNameOfJob().IsError() == failed);
        if (!failed) {
            Check(context.GetRestartMode() == restart);
            const sim::SimArchiveFile* lowest = nullptr;
            for (const sim::SimArchiveFile& file : named)
                if (!lowest || static_cast<uint64_t>(file.id) < static_cast<uint64_t>(lowest->id))
                    lowest = &file;
            if (restart)
                Check(context.GetLastArchFileName() == lowest->name);
        }
    }
    return 0;
}
