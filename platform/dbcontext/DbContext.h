#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "appmgr/KYAppType.h"
#include "dbcontext/DbContextPrivate.h"
#include "dbcontext/RunStatus.h"

class ApplicationId;
class EvEvent;
class Instance;
class KYClient;

// How much Initialize loads.
enum ContextInitType_t { eContextInitFull = 0, eContextInitBasic = 1 };

// The platform's per-job context: the job record shared by every database agent.
// The agent's context derives from it and uses the record's fields as its own.
class DbContext {
public:
    static const size_t kJMTokenSize = 64;  // with the terminator

    DbContext();
    virtual ~DbContext();
    DbContext(const DbContext&) = delete;
    DbContext& operator=(const DbContext&) = delete;

    // Creates a plain private record when none is held; answers whether one is held.
    virtual bool AllocateContextPrivate();
    // The instance object of the job, or null.
    virtual Instance* GetInstance() { return m_instance; }
    // Holder of the reader of the job's log-backup data; may be empty.
    virtual std::unique_ptr<DBLogBackupDataReader>& GetDBLogBackupReaderPtr();
    // Prepares the index browse request of the sweep state from the job record; 0 on success.
    virtual int InitializeIndexRequestObj();

    void SetSubclientId(long id) { m_subclientId = id; }
    long GetSubclientId() const { return m_subclientId; }
    void SetInstanceId(long id) { m_instanceId = id; }
    long GetInstanceId() const { return m_instanceId; }
    void SetClientId(unsigned int id) { m_clientId = id; }
    unsigned int GetClientId() const { return m_clientId; }
    void SetFendralId(long id) { m_fendralId = id; }
    long GetFendralId() const { return m_fendralId; }
    // The record keeps the application-id object and releases it when destroyed.
    void SetApplicationId(ApplicationId* appId);
    ApplicationId* GetApplicationId() const { return m_appId; }
    // The record takes the instance object over; a different one held before is released.
    void SetInstance(Instance* instance);

    void SetJobId(long long id) { m_jobId = id; }
    long long GetJobId() const { return m_jobId; }
    void SetAppType(KYAppType type) { m_appType = type; }
    KYAppType GetAppType() const { return m_appType; }
    void SetEvent(EvEvent* event) { m_event = event; }
    EvEvent* GetEvent() const { return m_event; }

    // Keeps a token of at most kJMTokenSize-1 characters. A longer (or null)
    // token is refused: the record then holds no token and the answer is false.
    bool SetJMToken(const char* token);
    bool SetJMToken(const std::string& token) { return SetJMToken(token.c_str()); }
    std::string GetJMToken() const { return m_jmToken; }

    void SetStreams(int streams) { m_streams = streams; }
    int GetStreams() const { return m_streams; }

    void SetClientName(std::string name) { m_clientName = std::move(name); }
    std::string GetClientName() const { return m_clientName; }
    void SetClientHostName(std::string name) { m_clientHostName = std::move(name); }
    std::string GetClientHostName() const { return m_clientHostName; }
    std::string GetClientHostNameMangled() const { return m_clientHostnameMangled; }
    std::string GetVHHostName() const { return m_vhHostName; }
    void SetVHName(std::string name) { m_vhName = std::move(name); }
    std::string GetVHName() const { return m_vhName; }
    void SetVMName(std::string name) { m_vmName = std::move(name); }
    std::string GetVMName() const { return m_vmName; }
    void SetQHHostName(std::string name) { m_qhHostName = std::move(name); }
    std::string GetQHHostName() const { return m_qhHostName; }
    void SetCtrlClientName(std::string name) { m_ctrlClientName = std::move(name); }
    std::string GetCtrlClientName() const { return m_ctrlClientName; }

    void SetSnapJobId(long long id) { m_snapJobId = id; }
    long long GetSnapJobId() const { return m_snapJobId; }

    void SetJobMode(unsigned long long mode) { m_jobMode = mode; }
    void AddJobMode(unsigned long long bits) { m_jobMode |= bits; }
    void RemoveJobMode(unsigned long long bits) { m_jobMode &= ~bits; }
    unsigned long long GetJobMode() const { return m_jobMode; }

    void SetOnDemand() { m_onDemand = true; }
    bool IsOnDemand() const { return m_onDemand; }
    void SetRunStatus(eRunStatus status) { m_runStatus = status; }
    eRunStatus GetRunStatus() const { return m_runStatus; }
    void SetInitType(ContextInitType_t type) { m_initType = type; }
    ContextInitType_t GetInitType() const { return m_initType; }

    void SetBackupStartTime(long long seconds) { m_backupStartTime = seconds; }
    long long GetBackupStartTime() const { return m_backupStartTime; }

    // The calls below need the private record (AllocateContextPrivate first).
    void SetOscSubclientId(unsigned long long id);
    void SetVHOffline(bool offline);
    bool IsVHOffline() const;
    void SetForceDiskDump(bool force);
    bool IsForceDiskDump() const;
    OSCLogBackupSweeping& GetOscLogBackupSweepObj();
    // Holder of the log-backup data writer. With create and an empty holder a
    // writer on the job's log-backup directory is made first. `index` selects the
    // writer; only 0 exists.
    std::unique_ptr<DBLogBackupDataWriter>& GetDBLogBackupWriterPtr(int index, bool create);
    // An OSC log backup to disk (job-mode bit 36) while the Varnhub server is offline.
    bool IsVarnhubLessOscDiskBackupMode() const;

protected:
    long m_subclientId;
    long m_instanceId;
    unsigned int m_clientId;
    long m_fendralId;
    KYClient* m_client;      // released by the agent's context
    ApplicationId* m_appId;  // released here
    Instance* m_instance;    // released here unless the agent's context did first
    long long m_jobId;
    KYAppType m_appType;
    EvEvent* m_event;  // not owned
    char m_jmToken[kJMTokenSize];
    int m_streams;
    std::string m_clientName;
    std::string m_clientHostName;
    std::string m_clientHostnameMangled;
    std::string m_vhHostName;
    std::string m_vhName;
    std::string m_vmName;
    std::string m_qhHostName;
    std::string m_ctrlClientName;
    long long m_snapJobId;
    unsigned long long m_jobMode;
    bool m_onDemand;
    eRunStatus m_runStatus;
    ContextInitType_t m_initType;
    long long m_backupStartTime;
    std::unique_ptr<DbContextPrivate> m_private;
};
