#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "event/EvEvent.h"

typedef int32_t EvMessageType;
typedef int32_t JMGUIAlertColorLevel;
typedef int32_t JMPendingCauseFlags;

// The job manager's client of one job. It is an event object: arguments
// appended to it go with the next pending reason. The backup, restore and
// job-control clients derive from it.
class KYJobClient : public EvEvent {
public:
    KYJobClient();
    ~KYJobClient() override;

    // Sets the job's pending reason to an event id with the pending arguments.
    // True when the job manager took it.
    virtual bool setPendingCause(int32_t eventId, const std::vector<int64_t>* values, bool flag1,
                                 EvMessageType messageType, int32_t value5, int32_t value6, int32_t value7, bool flag8,
                                 JMGUIAlertColorLevel colorLevel, JMPendingCauseFlags causeFlags, int32_t value11,
                                 int32_t value12);
    // Sets the pending reason and raises the event, with the pending arguments.
    virtual bool setPendingCauseAndEvent(int32_t eventId, int32_t severity, int32_t value3, bool flag4,
                                         EvMessageType messageType, bool flag6, JMGUIAlertColorLevel colorLevel,
                                         JMPendingCauseFlags causeFlags, int32_t value9, int32_t value10);
    virtual bool updateJobProgress(int32_t percentage);
    virtual bool setXmlBlob(const std::string& xml, int32_t kind);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
