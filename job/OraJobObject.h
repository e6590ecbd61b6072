#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/JobModeBits.h"
#include "common/OraExport.h"
#include "common/RawEventArguments.h"
#include "common/ShownText.h"
#include "job/JobEvent.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYRstJobClient.h"

class KYJobClient;

// The agent's handle on the job manager for one job. It owns the backup job
// client (job-mode bit 0 or 11) or the restore job client (bit 1) and maps the
// agent's reports onto it. Operations that only a backup client offers do
// nothing outside a backup.
class ORA_EXPORT OraJobObject final {
public:
    OraJobObject(uint64_t jobMode, EvEvent* event, bool debug);
    // Not virtual: owners delete the object through its own type, and
    // nothing derives from it (final), so that delete is sound.
    ~OraJobObject();
    OraJobObject(const OraJobObject&) = delete;
    OraJobObject& operator=(const OraJobObject&) = delete;

    virtual bool complete(KYJobStatus status, KYJobStatusFor statusFor, int32_t count);
    virtual bool updateInfo(bool flag);
    virtual void setFilesToXfer(int64_t count);
    virtual void addFilesXferred(int64_t count);
    // The text is shown before it goes to the server.
    virtual bool setPendingCause(const char* text);
    // Text already shown (a first error composed through the formatting entry).
    bool setPendingCause(const Shown& text);
    // Each argument is shown before it goes to the server.
    virtual void setPendingCauseAndEvent(int32_t messageId, const char** arguments, int32_t count);
    virtual bool allocateStreams(int32_t streams, int32_t type);
    virtual bool allocateAdditionalStreams(int32_t streams, int32_t type, bool flag, unsigned long value,
                                           int32_t extra);
    virtual bool setReferenceTime(long seconds);
    virtual bool concatPhaseParams(char* text);
    virtual bool freeStreams(int32_t rcid);
    virtual void changeBkpLevelToFull();
    virtual void setUnCompBytesToAdd(int64_t bytes);
    virtual void setUncompBytesToXfer(int64_t bytes);

    bool HasCreated() const { return m_created; }
    bool init(const char* serverName, int64_t jobId, KYS_PLATFORMTYPE platformType, const char* token, int32_t count,
              bool flag);
    KYJobClient* GetJobObject();
    void setBkpAttributes(long long bits);
    void changeBkpLevelTo(KYBkpLevel level);
    void setOraBackupParameters(char* text);
    bool setXmlBlob(const char* text);

    bool getStreamAllocationResponse(int32_t answer, bool& done, char* text, int32_t textSize, int32_t value);
    int32_t getRestartString(char* out);
    int32_t setRestartString(const char* text);
    int32_t pseudoFreeStreams();
    int32_t SetBkpInstStatus(const std::vector<oracleBkpInstance>& instances);

private:
    bool IsBackupOrDiscovery() const { return (m_backup & (c_backupBit | c_discoveryBit)) != 0; }
    bool IsBackup() const { return (m_backup & c_backupBit) != 0; }
    bool IsRestore() const { return (m_backup & c_restoreBit) != 0; }

    static constexpr uint64_t c_backupBit = jobmode::c_backup;
    static constexpr uint64_t c_restoreBit = jobmode::c_restore;
    static constexpr uint64_t c_discoveryBit = jobmode::c_discover;
    // A backup-only call made in a restore answers false, in a job of neither
    // kind true.
    bool NotBackup(const char* tag, const char* restoreLog);

    bool m_created;
    [[maybe_unused]] bool m_debug;  // kept as the caller gave it; nothing in this library reads it
    uint64_t m_backup;
    JobEvent m_event;
    std::unique_ptr<KYBkpJobClient> m_jobObjectB;
    std::unique_ptr<KYRstJobClient> m_jobObjectR;
};
