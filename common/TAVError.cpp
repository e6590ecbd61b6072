#include "common/TAVError.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/PendingReason.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "jobmgr/KYJobClient.h"

namespace {

const char* const c_sendTag = "TAVError::SendMsg";
// An error value's pending reason carries its own severity.
const int32_t c_pendingSeverity = 9;
const size_t c_tagSize = 1024;

}  // namespace

KYJobClient* TAVError::m_jobObject = nullptr;
EvEvent* TAVError::m_event = nullptr;

TAVError::TAVError() : TAVError(false) {}

TAVError::TAVError(bool isError) : m_isError(isError), m_alreadySent(false), m_setJPR(false), m_line(0) {}

// The texts are moved in and the cause turned into text once, straight into the
// value; the message stays empty, so only the text decides.
TAVError::TAVError(bool setJPR, std::string operation, int32_t line, std::string errorText, const CXqError& cause)
    : TAVError(setJPR, std::move(operation), line, ShownText::Of(std::move(errorText)), cause)
{}

TAVError::TAVError(bool setJPR, std::string operation, int32_t line, Shown errorText, const CXqError& cause)
    : m_isError(true), m_errorText(std::move(errorText)), m_causeText(cause.AsString()), m_alreadySent(false),
      m_setJPR(setJPR), m_operation(std::move(operation)), m_line(line)
{
    ReportAtConstruction(!m_errorText.empty());
}

TAVError::TAVError(bool setJPR, std::string operation, int32_t line, EvMessageContainer message, std::string errorText,
                   const CXqError& cause)
    : m_isError(true), m_errorText(ShownText::Of(std::move(errorText))), m_causeText(cause.AsString()),
      m_alreadySent(false), m_setJPR(setJPR), m_message(std::move(message)), m_operation(std::move(operation)),
      m_line(line)
{
    // In the message form only the message decides; its text is for the log.
    ReportAtConstruction(m_message.GetMessageID() != 0);
}

TAVError::TAVError(const TAVError& other, bool setJPR)
    : m_isError(other.m_isError), m_errorText(other.m_errorText), m_causeText(other.m_causeText),
      m_alreadySent(other.m_alreadySent), m_setJPR(setJPR || other.m_setJPR), m_message(other.m_message), m_line(0)
{
    // A copy carries a failure upwards; only a message never raised before is
    // raised here.
    if (m_setJPR && !m_alreadySent && m_message.GetMessageID() != 0) {
        SendMsg();
        Dump();
        m_alreadySent = true;
    }
}

TAVError& TAVError::operator=(const TAVError& other)
{
    if (this == &other)
        return *this;
    m_isError = other.m_isError;
    m_errorText = other.m_errorText;
    m_causeText = other.m_causeText;
    m_alreadySent = other.m_alreadySent;
    m_setJPR = other.m_setJPR;
    m_message = other.m_message;
    m_operation = other.m_operation;
    m_line = other.m_line;
    return *this;
}

TAVError::~TAVError() {}

TAVError TAVError::Success() { return TAVError(false); }

void TAVError::ReportAtConstruction(bool somethingToReport)
{
    if (!somethingToReport)
        return;
    if (m_setJPR) {
        SendMsg();
        Dump();
        m_alreadySent = true;
    } else {
        Dump();
    }
}

void TAVError::SendMsg()
{
    EvEvent event;
    const unsigned long long jobId = event.getJobId();
    const int32_t messageId = m_message.GetMessageID();

    if (m_jobObject) {
        ORA_DEBUG(event, c_sendTag, "setting JPR for jobId %llu", jobId);
        if (messageId != 0) {
            m_jobObject->AppendArguments(m_message.GetArguments());
            m_jobObject->setPendingCauseAndEvent(messageId, c_pendingSeverity, 0, false, pendingreason::c_messageType,
                                                 false, 0, 0, 0, 0);
        } else if (!m_errorText.empty()) {
            ORA_EVENT_ARGS(*m_jobObject, m_errorText);
            m_jobObject->setPendingCause(pendingreason::c_textEvent, nullptr, false, pendingreason::c_messageType, 0, 0,
                                         0, false, 0, 0, 0, 0);
        }
        return;
    }

    ORA_DEBUG(event, c_sendTag, "no job object, setting event for jobId %llu", jobId);
    if (messageId != 0) {
        event.AppendArguments(m_message.GetArguments());
        event.MajorEvent(messageId, event.getJobId(), 0);
    } else if (!m_errorText.empty()) {
        ORA_EVENT_ARGS(event, m_errorText);
        event.MajorEvent(pendingreason::c_textEvent, 0, 0);
    }
}

void TAVError::Dump()
{
    if (!m_isError)
        return;
    // "%s(%d)" of operation and line, cut to the buffer; put together
    // without a format, which would cost as much as a whole line. Only the
    // text is read, so only the byte after it is cleared, not the buffer.
    char tag[c_tagSize];
    char line[16] = {'('};
    char* end = std::to_chars(line + 1, line + sizeof(line) - 1, m_line).ptr;
    *end++ = ')';
    const size_t name = std::min(m_operation.size(), c_tagSize - 1);
    const size_t number = std::min(static_cast<size_t>(end - line), c_tagSize - 1 - name);
    std::memcpy(tag, m_operation.data(), name);
    std::memcpy(tag + name, line, number);
    tag[name + number] = '\0';
    EvEvent event;
    ORA_DEBUG(event, tag, "errMsg=[%s]", m_errorText);
    // A flag's line is one of two fixed texts: nothing to scan or format into it.
    ORA_DEBUG(event, tag, m_setJPR ? "IsSetJPR = [TRUE]" : "IsSetJPR = [FALSE]");
    ORA_DEBUG(event, tag, m_alreadySent ? "IsAlreadySent = [TRUE]" : "IsAlreadySent = [FALSE]");
    ORA_DEBUG(event, tag, "Error with Stack[%s]", m_causeText);
}

void TAVError::SetJobObject(KYJobClient* jobObject) { m_jobObject = jobObject; }

void TAVError::SetEvent(EvEvent* event) { m_event = event; }
