#pragma once

#include "common/EvMessageContainer.h"
#include "common/ShownText.h"
#include "common/TAVError.h"
#include "context/ContextFailure.h"

// One operation of a context: the names its log lines carry and the failures
// it ends with. Every failure is located at the line its builder's call
// starts on: the default `line` is the caller's line under GCC and clang
// alike, so no macro has to hide a return, and a site names neither its line
// nor the operation's names again:
//
//     const OperationFailures op("OraBaseContext::FetchRestoreOptions",
//                                "TAVError OraBaseContext::FetchRestoreOptions()", ctxfail::c_restoreOption);
//     ORA_DEBUG(Ev(), op.Tag(), "...");
//     if (TAVError e = op.Read(m_rstTask->getIntOption(c_optDuplicate, duplicate), "duplicate"); e.IsError())
//         return e;
//
// A read of a task option, a task value or a property answers 0 when it read
// the value and a positive value when the record does not hold it (the preset
// stands); below 0 the query itself failed, and the operation fails naming the
// record and what it could not read, rather than go on with the preset in
// place of what was chosen. A failure carries the operation's name (its tag
// behind the last "::"), its text, and the utility library's cause with code
// ctxfail::c_failureCode located in the operation's source unit and signature.
class OperationFailures {
public:
    // `tag` names the operation in the event log, qualified
    // ("OraBaseContext::FetchBackupOptions") or behind a bare "::";
    // `signature` is its full signature, which the log writer's lines and the
    // failures' causes carry; `record` is what most of its reads read
    // ("restore option"); `unit` the source unit its failures are located in.
    constexpr OperationFailures(const char* tag, const char* signature, const char* record = nullptr,
                                const char* unit = ctxfail::c_sourceUnit)
        : m_tag(tag), m_operation(NameBehindScope(tag)), m_signature(signature), m_record(record), m_unit(unit)
    {}

    constexpr const char* Tag() const { return m_tag; }
    constexpr const char* Operation() const { return m_operation; }
    constexpr const char* Signature() const { return m_signature; }

    // Success when the read `answer` read the value or left the preset; the
    // failure naming `what` (of `record`, or of the operation's record) when
    // its query failed.
    TAVError Read(int answer, const char* what, int line = __builtin_LINE()) const
    {
        return answer < 0 ? Unread(m_record, what, line) : TAVError::Success();
    }
    TAVError Read(int answer, const char* record, const char* what, int line = __builtin_LINE()) const
    {
        return answer < 0 ? Unread(record, what, line) : TAVError::Success();
    }
    // The failure of a read known to have failed otherwise than by its answer
    // ("Query of <record> [<what>] failed."), reported.
    TAVError Unread(const char* what, int line = __builtin_LINE()) const { return Unread(m_record, what, line); }
    TAVError Unread(const char* record, const char* what, int line = __builtin_LINE()) const;

    // Any other failure of the operation: reported, or only logged.
    TAVError Failure(const Shown& text, int line = __builtin_LINE()) const { return Text(true, text, line); }
    TAVError Unreported(const Shown& text, int line = __builtin_LINE()) const { return Text(false, text, line); }
    // A failure that raises an event message (reported when the message has
    // an id); `literal` is the text of its log line and cause.
    TAVError Message(const EvMessageContainer& message, const char* literal, int line = __builtin_LINE()) const
    {
        return MessageText(true, message, literal, line);
    }
    TAVError UnreportedMessage(const EvMessageContainer& message, const char* literal,
                               int line = __builtin_LINE()) const
    {
        return MessageText(false, message, literal, line);
    }

private:
    static constexpr const char* NameBehindScope(const char* tag)
    {
        const char* name = tag;
        for (const char* at = tag; at[0] != '\0'; ++at)
            if (at[0] == ':' && at[1] == ':')
                name = at + 2;
        return name;
    }

    TAVError Text(bool report, const Shown& text, int line) const;
    TAVError MessageText(bool report, const EvMessageContainer& message, const char* literal, int line) const;

    const char* m_tag;
    const char* m_operation;
    const char* m_signature;
    const char* m_record;
    const char* m_unit;
};
