/*
 * Records each restore-client call with the simulation, turning numbers and flags into text. init
 * sets the job-manager token and passes the job id to setJobId before recording the call, so both
 * stay set even when an armed fault fails init; a token over the bound fails init before anything
 * else. The counter setters ignore the outcome, the other calls report it as a bool or as the
 * armed code, and the restart string is read from the simulation's job-client state.
 */
#include "jobmgr/KYRstJobClient.h"

#include <cstring>

#include "jobmgr/standin/KYJobClientImpl.h"
#include "sim/SimJobClients.h"
#include "sim/Simulation.h"

namespace {

const char* Flag(bool value) { return value ? "true" : "false"; }

std::string Num(long long value) { return std::to_string(value); }

}  // namespace

KYRstJobClient::KYRstJobClient() = default;
KYRstJobClient::~KYRstJobClient() = default;

bool KYRstJobClient::init(const char* serverName, int64_t jobId, KYS_PLATFORMTYPE platformType, bool flag,
                          const char* token)
{
    if (!KYJobClient::Impl::SetJobManagerToken(*this, token))
        return false;
    setJobId(static_cast<uint64_t>(jobId));
    return !sim::Hit(sim::call::KYRstJobClient::init,
                     {serverName ? serverName : "", Num(jobId), Num(platformType), Flag(flag)});
}

void KYRstJobClient::terminateAllSessions() { sim::Hit(sim::call::KYRstJobClient::terminateAllSessions); }

void KYRstJobClient::setTotFiles2Add(int64_t count)
{
    sim::Hit(sim::call::KYRstJobClient::setTotFiles2Add, {Num(count)});
}

void KYRstJobClient::setNumSuccessful2Add(int64_t count)
{
    sim::Hit(sim::call::KYRstJobClient::setNumSuccessful2Add, {Num(count)});
}

void KYRstJobClient::setUncompBytes2Add(int64_t bytes)
{
    sim::Hit(sim::call::KYRstJobClient::setUncompBytes2Add, {Num(bytes)});
}

void KYRstJobClient::setTotBytes2Xfer(int64_t bytes)
{
    sim::Hit(sim::call::KYRstJobClient::setTotBytes2Xfer, {Num(bytes)});
}

bool KYRstJobClient::updateInfo(bool flag, bool* out)
{
    // out is set to false before the call, so callers see false whether or not the update
    // succeeds.
    if (out)
        *out = false;
    return !sim::Hit(sim::call::KYRstJobClient::updateInfo, {Flag(flag)});
}

bool KYRstJobClient::complete(KYJobStatus status, int32_t value2, bool flag, KYJobStatusFor statusFor,
                              int32_t pendingCause, int32_t value6)
{
    return !sim::Hit(sim::call::KYRstJobClient::complete,
                     {Num(status), Num(value2), Flag(flag), Num(statusFor), Num(pendingCause), Num(value6)});
}

bool KYRstJobClient::setPercentage(int32_t percentage)
{
    return !sim::Hit(sim::call::KYRstJobClient::setPercentage, {Num(percentage)});
}

int32_t KYRstJobClient::getRestartString(char* out, int32_t lookupType)
{
    long long answer = -1;
    // On a fault the armed code is returned and out is left untouched.
    if (sim::Hit(sim::call::KYRstJobClient::getRestartString, {Num(lookupType)}, &answer))
        return static_cast<int32_t>(answer);
    // The text is cut to 255 characters, so out needs room for 256 bytes including the terminator.
    if (out)
        std::strcpy(out, sim::SimJobClients::Get().RestartString().substr(0, 255).c_str());
    return 0;
}

int32_t KYRstJobClient::setRestartString(const char* text)
{
    long long answer = -1;
    if (sim::Hit(sim::call::KYRstJobClient::setRestartString, {text ? text : ""}, &answer))
        return static_cast<int32_t>(answer);
    return 0;
}
