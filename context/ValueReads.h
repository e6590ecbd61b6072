#pragma once

#include "common/ShownText.h"
#include "common/TAVError.h"
#include "context/ContextFailure.h"

// The reads of one operation from the server's records: a task option, a task
// value or a property of the instance, the sub-client or the client. A read
// answers 0 when it read the value and a positive value when the record does
// not hold it (the preset stands); below 0 the query itself failed, and the
// operation fails naming the record and what it could not read, rather than
// go on with the preset in place of what was chosen.
class ValueReads {
public:
    // `record` is what most reads of the operation read ("restore option");
    // `unit` the source unit its failures are located in.
    ValueReads(const char* operation, const char* signature, const char* record,
               const char* unit = ctxfail::c_sourceUnit)
        : m_operation(operation), m_signature(signature), m_record(record), m_unit(unit)
    {}

    static bool Failed(int answer) { return answer < 0; }

    TAVError Unread(int line, const char* what) const { return Unread(line, m_record, what); }
    TAVError Unread(int line, const char* record, const char* what) const
    {
        return ctxfail::ReadFailedAt(m_unit, m_operation, m_signature, line, record, what);
    }

    // Any other failure of the operation, reported unless `report` is false.
    TAVError Failure(int line, const Shown& text, bool report = true) const
    {
        return ctxfail::TextAt(m_unit, report, m_operation, m_signature, line, text);
    }

    const char* Operation() const { return m_operation; }
    const char* Signature() const { return m_signature; }

private:
    const char* m_operation;
    const char* m_signature;
    const char* m_record;
    const char* m_unit;
};

// Returns the failure of `reads` when the read `answer` failed: `what` (or
// `record, what`) names the value. A macro, so that the failure is located
// at the line of the read.
#define ORA_READ_OR_RETURN(reads, answer, ...)            \
    do {                                                  \
        if (::ValueReads::Failed(answer))                 \
            return (reads).Unread(__LINE__, __VA_ARGS__); \
    } while (false)
