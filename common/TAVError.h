#pragma once

#include <cstdint>
#include <string>

#include "common/EvMessageContainer.h"
#include "common/OraExport.h"
#include "common/ShownText.h"
#include "util/CXqError.h"

class KYJobClient;
class EvEvent;

// The result of every context, RAC and restore operation. A failure built with
// the report flag raises itself once, when it is built: as the job's pending
// reason through the class-wide job client, or as a major event before the
// executable has handed one over. Copies passed upwards never raise again.
class ORA_EXPORT TAVError {
public:
    TAVError();
    explicit TAVError(bool isError);
    // Text form: the text decides whether there is something to report. A
    // text given as a plain string is kept in its shown form. The cause is
    // only read, turned into text once: taken by reference, as a copy of it
    // costs two atomic counts.
    TAVError(bool setJPR, std::string operation, int32_t line, std::string errorText, const CXqError& cause);
    TAVError(bool setJPR, std::string operation, int32_t line, Shown errorText, const CXqError& cause);
    // Message form: only a non-zero message id is reported; the text is kept as is.
    TAVError(bool setJPR, std::string operation, int32_t line, EvMessageContainer message, std::string errorText,
             const CXqError& cause);
    TAVError(const TAVError& other, bool setJPR);
    TAVError(const TAVError& other) = default;
    TAVError& operator=(const TAVError& other);
    ~TAVError();

    static TAVError Success();

    bool IsError() const { return m_isError; }
    std::string GetErrorStr() const { return m_errorText.str(); }
    const Shown& GetShownError() const { return m_errorText; }

    void SendMsg();
    void Dump();

    static void SetJobObject(KYJobClient* jobObject);
    static void SetEvent(EvEvent* event);

    // Read-only views for callers and tests.
    const std::string& GetCauseStr() const { return m_causeText; }
    bool IsAlreadySent() const { return m_alreadySent; }
    bool IsSetJPR() const { return m_setJPR; }
    const EvMessageContainer& GetMessage() const { return m_message; }
    const std::string& GetOperation() const { return m_operation; }
    int32_t GetLine() const { return m_line; }

    // The class-wide job client and event object, handed over by the executable.
    static KYJobClient* m_jobObject;
    static EvEvent* m_event;

private:
    void ReportAtConstruction(bool somethingToReport);

    bool m_isError;
    Shown m_errorText;
    std::string m_causeText;
    bool m_alreadySent;
    bool m_setJPR;
    EvMessageContainer m_message;
    std::string m_operation;
    int32_t m_line;
};
