#pragma once

#include <cstdint>

#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYJobClient.h"

// The job manager's client of a restore job. Every call is recorded as
// "KYRstJobClient::<call>" and fails the way the job manager refuses it when
// a fault is armed.
class KYRstJobClient : public KYJobClient {
public:
    KYRstJobClient();
    ~KYRstJobClient() override;

    bool init(const char* serverName, int64_t jobId, KYS_PLATFORMTYPE platformType, bool flag, const char* token);
    void terminateAllSessions();

    void setTotFiles2Add(int64_t count);
    void setNumSuccessful2Add(int64_t count);
    void setUncompBytes2Add(int64_t bytes);
    void setTotBytes2Xfer(int64_t bytes);

    bool updateInfo(bool flag, bool* out = nullptr);
    bool complete(KYJobStatus status, int32_t value2, bool flag, KYJobStatusFor statusFor, int32_t pendingCause,
                  int32_t value6);
    bool setPercentage(int32_t percentage);

    int32_t getRestartString(char* out, int32_t lookupType);
    int32_t setRestartString(const char* text);
};
