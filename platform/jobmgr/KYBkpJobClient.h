#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobmgr/KYJobClient.h"

// Values shared by the job manager's job clients.
typedef int32_t KYS_PLATFORMTYPE;

enum KYJobStatus : int32_t {
    JMSUCCESS = 1,
    JMFAILURE = 2,
};

enum KYJobStatusFor : int32_t {
    JMSTATUS_FOR_PHASE = 1,
    JMSTATUS_FOR_JOB = 2,
};

enum KYJobStrCatAction : int32_t {
    KYJOBSTRCAT_SET = 2,
    KYJOBSTRCAT_APPEND = 3,
};

enum KYBkpLevel : int32_t {
    KYBKPLEVEL_NONE = 0,
    KYBKPLEVEL_FULL = 1,
    KYBKPLEVEL_INCR = 2,
    KYBKPLEVEL_SEL_OFFLINE_FULL = 0x400,
    KYBKPLEVEL_SEL_ONLINE_FULL = 0x8000,
};

// Backup state of one instance of a multi-instance backup.
struct oracleBkpInstance {
    int32_t kind = 0;
    int64_t instanceId = 0;
    std::string text;
};

// The job manager's client of a backup job (also used for discovery jobs).
// Every call is recorded as "KYBkpJobClient::<call>" and fails the way the
// job manager refuses it when a fault is armed.
class KYBkpJobClient : public KYJobClient {
public:
    KYBkpJobClient();
    ~KYBkpJobClient() override;

    bool init(const char* serverName, int64_t jobId, int32_t count, KYS_PLATFORMTYPE platformType, bool flag,
              const char* token);
    bool setClientStartTime();
    bool concatPhaseParams(const char* text, KYJobStrCatAction action);
    void terminateAllSessions();

    void setFilesToXfer(int64_t count);
    void addFilesXferred(int64_t count);
    void setUnCompBytesToAdd(int64_t bytes);
    void setUncompBytesToXfer(int64_t bytes);

    bool updateInfo(bool flag, bool* out = nullptr);
    bool complete(KYJobStatus status, KYJobStatusFor statusFor, int32_t count, int32_t pendingCause);

    bool allocateStreams(int32_t streams, int32_t type);
    bool allocateAdditionalStreams(int32_t streams, int32_t type, bool flag, unsigned long value, int32_t extra);
    // `answer` is both in and out: the job manager writes the granted count.
    bool getStreamAllocationResponse(int32_t& answer, bool& done, char* text, int32_t textSize, int32_t value);
    bool setReferenceTime(long seconds);
    bool freeStreams(int32_t rcid, bool flag);
    int32_t pseudoFreeStreams(int32_t rcid, bool flag);

    void setBkpAttributes(long long bits);
    void changeBkpLevelTo(KYBkpLevel level);
    void changeBkpLevelToFull();
    void setOraBackupParameters(const char* text);

    int32_t getRestartString(char* out, int32_t lookupType);
    int32_t setRestartString(const char* text);

    void setRCID(int32_t rcid);
    void setActiveFile(const char* file);
    bool sendMultiOracleDone(const std::vector<oracleBkpInstance>& instances, int32_t value, const char* text);
};
