/*
 * Records a job-control client's calls with the simulation and holds its quit flag and job id.
 * Init stores the job id only when no fault is armed, and setQuitFlagManually records that id
 * before raising the flag that checkQuitFlag reads. The flag is atomic because it may be set and
 * read on different threads.
 */
#include "jobmgr/KYJobCtrlClient.h"

#include <atomic>

#include "sim/Simulation.h"

struct KYJobCtrlClient::Impl {
    std::atomic<bool> m_quit{false};
    int64_t m_jobId = 0;
};

KYJobCtrlClient::KYJobCtrlClient(int32_t verbosity) : m_impl(new Impl) {}

KYJobCtrlClient::~KYJobCtrlClient() = default;

int32_t KYJobCtrlClient::Init(int64_t jobId, const char* serverName, int32_t controlFlags,
                              KYS_PLATFORMTYPE platformType, bool flag1, bool flag2, const char* name, void* reserved,
                              bool flag3)
{
    // The name is the job-manager token that admits the channel to its job:
    // a secret, so only whether one came is recorded.
    long long answer = -1;
    // A fault answer of 0 is turned into -1, so a refused Init never reports success.
    if (sim::Hit(sim::call::KYJobCtrlClient::Init,
                 {std::to_string(jobId), serverName ? serverName : "", std::to_string(controlFlags),
                  std::to_string(platformType), name && name[0] ? "token" : "no token"},
                 &answer))
        return answer ? static_cast<int32_t>(answer) : -1;
    m_impl->m_jobId = jobId;
    return 0;
}

bool KYJobCtrlClient::checkQuitFlag() const { return m_impl->m_quit.load(); }

void KYJobCtrlClient::setQuitFlagManually()
{
    sim::Hit(sim::call::KYJobCtrlClient::setQuitFlagManually, {std::to_string(m_impl->m_jobId)});
    m_impl->m_quit.store(true);
}

bool KYJobCtrlClient::finishedWorkWithoutExit(int32_t waitMs)
{
    return !sim::Hit(sim::call::KYJobCtrlClient::finishedWorkWithoutExit, {std::to_string(waitMs)});
}
