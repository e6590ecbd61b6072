/*
 * Answers metadata lookups for one job by container and key, and reports failures as system error
 * numbers. The constructor keeps the index host and the job whose metadata is read; every other
 * argument is only recorded with the simulated call. GetValueForKey checks these in order: a
 * failure the simulation may arm, an empty index host, the container found for that job and read
 * flags, and then the key.
 */
#include "index/CJobInfoMetadataReaderManager.h"

#include "sim/SimJobMetadata.h"
#include "sim/Simulation.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

namespace {

const char* const c_sig =
    "CXqError CJobInfoMetadataReaderManager::GetValueForKey(const std::string&, const std::string&, std::string&, int)";
const int c_errNoSuchKey = 2;
const int c_errNoReader = 14;
const int c_errNoContainer = 1168;
const int c_errIo = 5;

}  // namespace

// These are the fields the lookups use: the host is checked for emptiness, the job id goes to the
// container search, and SetOption stores the option.
struct CJobInfoMetadataReaderManager::Impl {
    std::string m_indexHost;
    uint32_t m_jobId;
    int m_option;
};

CJobInfoMetadataReaderManager::CJobInfoMetadataReaderManager(const std::string& indexHost, uint32_t ownJobId,
                                                             uint32_t jobId, uint32_t fendralId, uint32_t appId,
                                                             int64_t reserved1, int64_t reserved2)
    : m_impl(new Impl{indexHost, jobId, 0})
{
    sim::Hit(sim::call::CJobInfoMetadataReaderManager::CJobInfoMetadataReaderManager,
             {indexHost, std::to_string(ownJobId), std::to_string(jobId), std::to_string(fendralId),
              std::to_string(appId), std::to_string(reserved1), std::to_string(reserved2)});
}

CJobInfoMetadataReaderManager::~CJobInfoMetadataReaderManager() = default;

int CJobInfoMetadataReaderManager::SetOption(int option)
{
    m_impl->m_option = option;
    return 0;
}

CXqError CJobInfoMetadataReaderManager::GetValueForKey(const std::string& container, const std::string& key,
                                                       std::string& value, int readFlags)
{
    const FXCodeLocation here(__FILE__, c_sig, __LINE__);
    long long armed = 0;
    if (sim::Hit(sim::call::CJobInfoMetadataReaderManager::GetValueForKey,
                 {m_impl->m_indexHost, std::to_string(m_impl->m_jobId), container, key, std::to_string(readFlags)},
                 &armed))
        // An armed answer names the system error; any other fails like a broken transfer.
        return FXErrorUtil::ErrorErrNo(here, armed > 0 ? static_cast<int>(armed) : c_errIo, "metadata read failed");
    // An empty index host fails before any container search, so a context without a data mover
    // reads nothing.
    if (m_impl->m_indexHost.empty())
        return FXErrorUtil::ErrorErrNo(here, c_errNoReader, "No active metadata reader");
    // The search takes the job id, container name and read flags together. `value` is left
    // untouched on every failure path.
    const sim::SimMetadataContainer* found = sim::JobMetadata().FindContainer(m_impl->m_jobId, container, readFlags);
    if (!found)
        return FXErrorUtil::ErrorErrNo(here, c_errNoContainer, "Error retrieving container.");
    auto it = found->find(key);
    if (it == found->end())
        return FXErrorUtil::ErrorErrNo(here, c_errNoSuchKey, "Key %s not found", key.c_str());
    value = it->second;
    return CXqError::Success();
}
