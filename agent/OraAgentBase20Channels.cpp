/*
 * Decides whether a backup job restarts by listing the archive files the job already wrote,
 * registering each named one as a piece and taking the first named file as the last archive name.
 * Restart mode is cleared before the list is used and set again only when a named file is found,
 * so every early return leaves it false. Each channel helper builds a ChannelCounter keyed by the
 * job id and hands the work to it.
 */
#include "agent/OraAgentBase20.h"

#include <cstdint>
#include <vector>

#include "agentshared/ChannelCounter.h"
#include "agentshared/JobArchiveFiles.h"
#include "agentshared/ShownFirstError.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"

namespace {

const char* const c_restartTag = "OraAgentBase20::GetLastArchFileNameOfJob";
const char* const c_channelTag = "OraAgentBase20::GetIncrementalChannelNumber";
const char* const c_fileNameTag = "OraAgentBase20::GetChannelParamFileName";
const char* const c_deleteTag = "OraAgentBase20::DeleteChannelParamFile";

typedef OraBaseContext C;

// Keeps only the low 32 bits: 0x100000005 becomes 5.
uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

int OraAgentBase20::GetLastArchFileNameOfJob()
{
    OraBaseContext& ctx = *m_context;
    const unsigned long long jobMode = ctx.GetJobMode();
    // Preview jobs, and jobs that are neither backup nor snap-to-tape, have nothing to restart.
    if ((jobMode & C::eJmPreview) || !(jobMode & (C::eJmBackup | C::eJmSnapToTape))) {
        ORA_LOG(3, c_restartTag, " this is preview/just browse, need not check for restart ");
        ctx.SetRestartMode(false);
        return 0;
    }
    const bool dataPhase = (jobMode & C::eJmDataPhase) != 0;
    std::vector<GetArchFileListForJobRetFD_t> files;
    const int answer = JobArchiveFiles::List(ctx.GetFendralId(), ctx.GetJobId(), dataPhase, files);
    if (answer == ArMgrClientAPI::c_nothingMatched) {
        ORA_DEBUG_LVL(Ev(), c_restartTag, 2, "No archive files found for the job [%lld]", ctx.GetJobId());
        ctx.SetRestartMode(false);
        return 0;
    }
    if (answer != 0) {
        ctx.SetRestartMode(false);
        return ORA_FIRST_ERR(*this, c_restartTag, true,
                             "Archive Manager call for jobId %lld returned with an error [%d}", ctx.GetJobId(), answer);
    }
    ctx.SetRestartMode(false);
    if (files.empty()) {
        ORA_DEBUG_LVL(Ev(), c_restartTag, 2, "ArchFile list is empty. Setting restart mode to false");
        return 0;
    }
    // Every piece of one list gets the same type: data in the data phase, logs otherwise.
    const int32_t fileType = dataPhase ? archtype::c_data : archtype::c_logs;
    bool first = true;
    for (const GetArchFileListForJobRetFD_t& file : files) {
        // A file for which IsNamed is false is neither added as a piece nor able to set the last
        // name.
        if (!archtype::IsNamed(file.m_name))
            continue;
        ArchiveFileId_t id;
        id.m_part1 = Low32(file.m_archFileId);
        id.m_part2 = Low32(static_cast<uint64_t>(file.m_furtherId));
        id.m_part3 = Low32(static_cast<uint64_t>(file.m_leadingId));
        m_pieceStore.AddPiece(file.m_name, id, fileType, file.m_size);
        ORA_DEBUG_LVL(Ev(), c_restartTag, 3, "Already backed up Backup piece : [%s]", file.m_name);
        // Only the first named file in list order sets the last name and turns restart on; later
        // ones are still added as pieces.
        if (first) {
            SetLastArchFileName(file.m_name);
            ctx.SetRestartMode(true);
            first = false;
        }
    }
    return 0;
}

void OraAgentBase20::SetLastArchFileName(std::string name) { m_context->SetLastArchFileName(name); }

int OraAgentBase20::GetChannelParamFileName(char* buffer, int size)
{
    // A zero or negative size is refused before the cast to size_t, which would turn -1 into a
    // huge length.
    if (size <= 0)
        return -1;
    return ChannelCounter(m_context->GetJobId(), Ev(), c_fileNameTag).FileName(buffer, static_cast<size_t>(size));
}

int OraAgentBase20::DeleteChannelParamFile()
{
    return ChannelCounter(m_context->GetJobId(), Ev(), c_deleteTag).Remove();
}

int OraAgentBase20::GetIncrementalChannelNumber()
{
    return ChannelCounter(m_context->GetJobId(), Ev(), c_channelTag).Next();
}
