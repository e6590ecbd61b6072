/*
 * Reports a job client's calls to the simulation and keeps its job-manager token in a fixed-size
 * buffer. The two pending-cause setters turn every argument into text, add the arguments pending
 * on the client (m_arguments) to the recorded call, and return true unless a fault is armed.
 * Progress and XML updates are recorded the same way but without the pending arguments. The token
 * lives in Impl, is written only through SetJobManagerToken and is zeroed when Impl is destroyed.
 */
#include "jobmgr/KYJobClient.h"

#include <cstring>

#include "event/standin/PendingArguments.h"
#include "jobmgr/standin/KYJobClientImpl.h"
#include "sim/Simulation.h"

namespace {

std::string Flag(bool value) { return value ? "true" : "false"; }

// Records a call with the pending arguments appended; true when it failed.
bool RecordWithArguments(ArgumentInfo& pending, const sim::CallName& call, std::vector<std::string> args)
{
    evstandin::TakeArguments(pending, args);
    return sim::Hit(call, args);
}

}  // namespace

KYJobClient::Impl::~Impl()
{
    // Leave no copy of the token behind in freed memory.
    volatile char* kept = token;
    // Writing through a volatile pointer keeps the compiler from dropping these stores to memory
    // that is about to be freed. The whole buffer is cleared, not only tokenLength bytes.
    for (size_t i = 0; i < sizeof(token); ++i)
        kept[i] = '\0';
}

bool KYJobClient::Impl::SetJobManagerToken(KYJobClient& client, const char* token)
{
    Impl& impl = *client.m_impl;
    // The old token is cleared first, so a null token and a refused over-long one both leave the
    // client with no token.
    impl.token[0] = '\0';
    impl.tokenLength = 0;
    if (!token)
        return true;
    // strnlen reads at most kMaxTokenLength + 1 bytes, which is enough to detect an over-long
    // token without scanning all of it; e.g. a 1025-byte token gives 1025 and is refused.
    const size_t length = strnlen(token, kMaxTokenLength + 1);
    if (length > kMaxTokenLength)
        return false;
    std::memcpy(impl.token, token, length);
    impl.token[length] = '\0';
    impl.tokenLength = length;
    return true;
}

KYJobClient::KYJobClient() : m_impl(new Impl) {}

KYJobClient::~KYJobClient() = default;

bool KYJobClient::setPendingCause(int32_t eventId, const std::vector<int64_t>* values, bool flag1,
                                  EvMessageType messageType, int32_t value5, int32_t value6, int32_t value7, bool flag8,
                                  JMGUIAlertColorLevel colorLevel, JMPendingCauseFlags causeFlags, int32_t value11,
                                  int32_t value12)
{
    // A null values pointer is recorded as null and an empty vector as [], so the two stay
    // distinct; {3, 7} becomes [3 7].
    std::string list = "null";
    if (values) {
        list = "[";
        for (size_t i = 0; i < values->size(); ++i)
            list += (i ? " " : "") + std::to_string((*values)[i]);
        list += "]";
    }
    // The event id goes through sim::Hex after a cast to uint32_t, so a negative id keeps its bit
    // pattern instead of a minus sign.
    return !RecordWithArguments(m_arguments, sim::call::KYJobClient::setPendingCause,
                                {sim::Hex(static_cast<uint32_t>(eventId)), list, Flag(flag1),
                                 std::to_string(messageType), std::to_string(value5), std::to_string(value6),
                                 std::to_string(value7), Flag(flag8), std::to_string(colorLevel),
                                 std::to_string(causeFlags), std::to_string(value11), std::to_string(value12)});
}

bool KYJobClient::setPendingCauseAndEvent(int32_t eventId, int32_t severity, int32_t value3, bool flag4,
                                          EvMessageType messageType, bool flag6, JMGUIAlertColorLevel colorLevel,
                                          JMPendingCauseFlags causeFlags, int32_t value9, int32_t value10)
{
    return !RecordWithArguments(m_arguments, sim::call::KYJobClient::setPendingCauseAndEvent,
                                {sim::Hex(static_cast<uint32_t>(eventId)), std::to_string(severity),
                                 std::to_string(value3), Flag(flag4), std::to_string(messageType), Flag(flag6),
                                 std::to_string(colorLevel), std::to_string(causeFlags), std::to_string(value9),
                                 std::to_string(value10)});
}

bool KYJobClient::updateJobProgress(int32_t percentage)
{
    return !sim::Hit(sim::call::KYJobClient::updateJobProgress, {std::to_string(percentage)});
}

bool KYJobClient::setXmlBlob(const std::string& xml, int32_t kind)
{
    return !sim::Hit(sim::call::KYJobClient::setXmlBlob, {xml, std::to_string(kind)});
}
