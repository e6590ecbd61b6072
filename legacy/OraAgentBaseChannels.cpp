/*
 * Finds a job's restart point among the archive files the archive manager lists for it, and
 * exposes the per-job channel counter. GetLastArchFileNameOfJob is the only writer of m_restart
 * and m_lastArchFName here. Each channel method builds a fresh ChannelCounter keyed by
 * m_initArgs.jobId, with its own log tag, so this object holds no counter state between calls.
 */
#include "legacy/OraAgentBase.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "agentshared/ChannelCounter.h"
#include "agentshared/JobArchiveFiles.h"
#include "agentshared/ShownFirstError.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"

namespace {

const char* const c_restartTag = "OraAgentBase::GetLastArchFileNameOfJob";
const char* const c_channelTag = "OraAgentBase::GetIncrementalChannelNumber";
const char* const c_fileNameTag = "OraAgentBase::GetChannelParamFileName";
const char* const c_deleteTag = "OraAgentBase::DeleteChannelParamFile";

}  // namespace

int OraAgentBase::GetLastArchFileNameOfJob()
{
    // Asked in every run: the older executables decide themselves when a restart matters.
    std::vector<GetArchFileListForJobRetFD_t> files;
    // The listing is filtered by the job's fd id and job id, plus the data-backup flag;
    // c_nothingMatched is not an error and only turns restart off.
    const int answer = JobArchiveFiles::List(m_initArgs.fdId, m_initArgs.jobId, m_dataBackup, files);
    if (answer == ArMgrClientAPI::c_nothingMatched) {
        ORA_DEBUG_LVL(Ev(), c_restartTag, 2, "No archive files found for the job [%lld]", m_initArgs.jobId);
        m_restart = false;
        return 0;
    }
    if (answer != 0)
        return ORA_FIRST_ERR(*this, c_restartTag, true,
                             "Archive Manager call for jobId %lld returned with an error [%d}", m_initArgs.jobId,
                             answer);
    if (files.empty()) {
        ORA_DEBUG_LVL(Ev(), c_restartTag, 2, "ArchFile list is empty. Setting restart mode to false");
        m_restart = false;
        return 0;
    }
    // The restart point is the named file the job wrote first.
    const GetArchFileListForJobRetFD_t* earliest = nullptr;
    for (const GetArchFileListForJobRetFD_t& file : files) {
        if (!archtype::IsNamed(file.m_name))
            continue;
        // Leading ids are compared as unsigned 64-bit values, so a negative id such as -1 ranks
        // above every non-negative one. The strict < keeps the first file seen on a tie.
        if (!earliest || static_cast<uint64_t>(file.m_leadingId) < static_cast<uint64_t>(earliest->m_leadingId))
            earliest = &file;
    }
    // A list holding only unnamed files gives no restart point, yet is still a success.
    if (!earliest) {
        m_restart = false;
        return 0;
    }
    SetLastArchFileName(earliest->m_name);
    m_restart = true;
    return 0;
}

void OraAgentBase::SetLastArchFileName(std::string name)
{
    // Copy makes a new[] text; Replace frees the previous m_lastArchFName before adopting it.
    OwnedTexts::Replace(m_lastArchFName, OwnedTexts::Copy(name));
}

int OraAgentBase::GetChannelParamFileName(char* buffer, int size)
{
    // Zero or negative sizes are refused before the cast, where a negative int would become a huge
    // size_t.
    if (size <= 0)
        return -1;
    return ChannelCounter(m_initArgs.jobId, Ev(), c_fileNameTag).FileName(buffer, static_cast<size_t>(size));
}

int OraAgentBase::DeleteChannelParamFile() { return ChannelCounter(m_initArgs.jobId, Ev(), c_deleteTag).Remove(); }

int OraAgentBase::GetIncrementalChannelNumber() { return ChannelCounter(m_initArgs.jobId, Ev(), c_channelTag).Next(); }
