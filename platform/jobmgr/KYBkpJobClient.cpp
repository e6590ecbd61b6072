/*
 * Implements the backup job client over sim: each call is offered to sim::Hit with its arguments
 * turned to text, and a true answer is the refusal the caller sees. Ok turns that into true for
 * success, while Flag and Num give the text forms of the arguments. Besides recording, init keeps
 * the token and job id, updateInfo clears its out-flag, and getStreamAllocationResponse and
 * getRestartString read their results from sim::SimJobClients.
 */
#include "jobmgr/KYBkpJobClient.h"

#include <cstdio>
#include <cstring>

#include "jobmgr/standin/KYJobClientImpl.h"
#include "sim/SimJobClients.h"
#include "sim/Simulation.h"

namespace {

const char* Flag(bool value) { return value ? "true" : "false"; }

std::string Num(long long value) { return std::to_string(value); }

bool Ok(const sim::CallName& call, const std::vector<std::string>& args = {}) { return !sim::Hit(call, args); }

}  // namespace

KYBkpJobClient::KYBkpJobClient() = default;
KYBkpJobClient::~KYBkpJobClient() = default;

bool KYBkpJobClient::init(const char* serverName, int64_t jobId, int32_t count, KYS_PLATFORMTYPE platformType,
                          bool flag, const char* token)
{
    // The token authenticates the client; it is kept, never recorded.
    if (!KYJobClient::Impl::SetJobManagerToken(*this, token))
        return false;
    // Reached only after the token was accepted; a refused token leaves the job id unset and init
    // unrecorded. The signed id is kept as unsigned, so -1 becomes 18446744073709551615.
    setJobId(static_cast<uint64_t>(jobId));
    // A null server name is recorded as empty text.
    return Ok(sim::call::KYBkpJobClient::init,
              {serverName ? serverName : "", Num(jobId), Num(count), Num(platformType), Flag(flag)});
}

bool KYBkpJobClient::setClientStartTime() { return Ok(sim::call::KYBkpJobClient::setClientStartTime); }

bool KYBkpJobClient::concatPhaseParams(const char* text, KYJobStrCatAction action)
{
    return Ok(sim::call::KYBkpJobClient::concatPhaseParams, {text ? text : "", Num(action)});
}

void KYBkpJobClient::terminateAllSessions() { sim::Hit(sim::call::KYBkpJobClient::terminateAllSessions); }

void KYBkpJobClient::setFilesToXfer(int64_t count)
{
    sim::Hit(sim::call::KYBkpJobClient::setFilesToXfer, {Num(count)});
}

void KYBkpJobClient::addFilesXferred(int64_t count)
{
    sim::Hit(sim::call::KYBkpJobClient::addFilesXferred, {Num(count)});
}

void KYBkpJobClient::setUnCompBytesToAdd(int64_t bytes)
{
    sim::Hit(sim::call::KYBkpJobClient::setUnCompBytesToAdd, {Num(bytes)});
}

void KYBkpJobClient::setUncompBytesToXfer(int64_t bytes)
{
    sim::Hit(sim::call::KYBkpJobClient::setUncompBytesToXfer, {Num(bytes)});
}

bool KYBkpJobClient::updateInfo(bool flag, bool* out)
{
    // The out-flag is cleared first, whether or not the call is refused.
    if (out)
        *out = false;
    return Ok(sim::call::KYBkpJobClient::updateInfo, {Flag(flag)});
}

bool KYBkpJobClient::complete(KYJobStatus status, KYJobStatusFor statusFor, int32_t count, int32_t pendingCause)
{
    return Ok(sim::call::KYBkpJobClient::complete, {Num(status), Num(statusFor), Num(count), Num(pendingCause)});
}

bool KYBkpJobClient::allocateStreams(int32_t streams, int32_t type)
{
    return Ok(sim::call::KYBkpJobClient::allocateStreams, {Num(streams), Num(type)});
}

bool KYBkpJobClient::allocateAdditionalStreams(int32_t streams, int32_t type, bool flag, unsigned long value,
                                               int32_t extra)
{
    return Ok(sim::call::KYBkpJobClient::allocateAdditionalStreams,
              {Num(streams), Num(type), Flag(flag), std::to_string(value), Num(extra)});
}

bool KYBkpJobClient::getStreamAllocationResponse(int32_t& answer, bool& done, char* text, int32_t textSize,
                                                 int32_t value)
{
    // The incoming answer is part of the record; it is overwritten only when the call is not
    // refused.
    if (!Ok(sim::call::KYBkpJobClient::getStreamAllocationResponse, {Num(answer), Num(textSize), Num(value)}))
        return false;
    // The granted count comes from sim::SimJobClients, and the response is always marked done with
    // no message text.
    answer = sim::SimJobClients::Get().GrantedStreams();
    done = true;
    if (text && textSize > 0)
        text[0] = '\0';
    return true;
}

bool KYBkpJobClient::setReferenceTime(long seconds)
{
    return Ok(sim::call::KYBkpJobClient::setReferenceTime, {Num(seconds)});
}

bool KYBkpJobClient::freeStreams(int32_t rcid, bool flag)
{
    return Ok(sim::call::KYBkpJobClient::freeStreams, {Num(rcid), Flag(flag)});
}

int32_t KYBkpJobClient::pseudoFreeStreams(int32_t rcid, bool flag)
{
    // Maps a refusal to -1 and success to 0, unlike the bool result of freeStreams.
    return Ok(sim::call::KYBkpJobClient::pseudoFreeStreams, {Num(rcid), Flag(flag)}) ? 0 : -1;
}

void KYBkpJobClient::setBkpAttributes(long long bits)
{
    // The attribute bits are recorded in hex through sim::Hex.
    sim::Hit(sim::call::KYBkpJobClient::setBkpAttributes, {sim::Hex(static_cast<unsigned long long>(bits))});
}

void KYBkpJobClient::changeBkpLevelTo(KYBkpLevel level)
{
    sim::Hit(sim::call::KYBkpJobClient::changeBkpLevelTo, {Num(level)});
}

void KYBkpJobClient::changeBkpLevelToFull() { sim::Hit(sim::call::KYBkpJobClient::changeBkpLevelToFull); }

void KYBkpJobClient::setOraBackupParameters(const char* text)
{
    sim::Hit(sim::call::KYBkpJobClient::setOraBackupParameters, {text ? text : ""});
}

int32_t KYBkpJobClient::getRestartString(char* out, int32_t lookupType)
{
    long long answer = -1;
    // An armed call returns its configured answer and leaves `out` untouched.
    if (sim::Hit(sim::call::KYBkpJobClient::getRestartString, {Num(lookupType)}, &answer))
        return static_cast<int32_t>(answer);
    // Writes at most 255 characters plus the terminator, so `out` must hold at least 256 bytes.
    if (out)
        std::strcpy(out, sim::SimJobClients::Get().RestartString().substr(0, 255).c_str());
    return 0;
}

int32_t KYBkpJobClient::setRestartString(const char* text)
{
    long long answer = -1;
    if (sim::Hit(sim::call::KYBkpJobClient::setRestartString, {text ? text : ""}, &answer))
        return static_cast<int32_t>(answer);
    // Nothing is stored, so a following getRestartString still answers what sim::SimJobClients
    // holds.
    return 0;
}

void KYBkpJobClient::setRCID(int32_t rcid) { sim::Hit(sim::call::KYBkpJobClient::setRCID, {Num(rcid)}); }

void KYBkpJobClient::setActiveFile(const char* file)
{
    sim::Hit(sim::call::KYBkpJobClient::setActiveFile, {file ? file : ""});
}

bool KYBkpJobClient::sendMultiOracleDone(const std::vector<oracleBkpInstance>& instances, int32_t value,
                                         const char* text)
{
    std::string list;
    for (const auto& instance : instances)
        list += (list.empty() ? "" : " ") + Num(instance.kind) + ":" + Num(instance.instanceId);
    return Ok(sim::call::KYBkpJobClient::sendMultiOracleDone, {list, Num(value), text ? text : ""});
}
