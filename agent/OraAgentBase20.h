#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "agentshared/AgentFieldSizes.h"
#include "agentshared/FirstError.h"
#include "agentshared/OraInfoRequests.h"
#include "agentshared/TotalBytesDiff.h"
#include "common/DataPathOption_p.h"
#include "common/OraExport.h"
#include "common/RawEventArguments.h"
#include "common/TAVError.h"
#include "context/OraBaseContext.h"
#include "dbcontext/DbContext.h"
#include "jobmgr/KYBkpJobClient.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "orainfo/RmanPieceStore.h"
#include "util/CXqError.h"

class CKyNetwork;
class ClOraInfo;
class AgentMessenger;
class EvEvent;
class Shown;
class InstanceConnection;
class JobReports;
class KYJobClient;
class OraJobObject;
class kysDatabuf_v2;

namespace Tav {
class OraCrossCheckScript;
class OracleOSCBackupScriptCache;
}  // namespace Tav

// The SAP backup file name (the RMAN backup piece being written) of an
// argument-less run; set by Initialize1, read by the SAP inline-logs check.
extern ORA_EXPORT char sap_backup_filename[1024];

// The agent base class of the newer agent executables. Each executable derives
// its agent from it, supplies Run, and drives one object per process:
// constructor, Initialize0, optionally DebugWait, Initialize1, the context's
// preparation, JobObjectInitialize, the job with NotifyVarnhubJobContinue,
// NotifyVarnhubJobComplete, Finalize. Every operation runs on the caller's
// thread; the agent takes no lock.
//
// Agent operations answer 0 or -1; a failing one records the run's first error
// (SetFirstErr) and answers its -1.
class ORA_EXPORT OraAgentBase20 {
public:
    // Run status of the context (eRunStatus), initialisation kinds and job
    // statuses keep their platform names; these are the agent's own.
    static const int c_lastErrSize = 516;
    static const int c_commandIdSize = agentfield::c_commandIdSize;
    static const int c_dbNameSize = 128;

    OraAgentBase20();

    // Virtual operations, in slot order.
    virtual ~OraAgentBase20();
    // The executable's own work; the library never calls it.
    virtual int Run() = 0;
    virtual int Close();
    virtual TAVError InitializeBrowser();
    virtual int SendBrowseErrToOA(unsigned long oraErrorCode, const char* errorText);
    virtual int BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values);
    virtual int GetBackupCompletionTime(ClOraInfo* info, bool browse);
    virtual bool isMultiSnapMode();
    virtual int RecvOraParams();
    virtual void Finalize(bool unused);
    virtual long long SapCountLines(const char* path);
    virtual std::string SapCreateJobResultsDir();
    virtual void SapStartPhase(const char* path, bool restore);
    virtual void SapUpdatePhase(bool restore);
    virtual void SapCompletePhase(bool restore);
    virtual int ParseAgentSpecificArgs(int argc, char** argv);
    virtual int JobObjectInitialize(KYS_PLATFORMTYPE platformType);
    virtual int PostBrowse();
    virtual int DoPostBackupBrowse();
    virtual CXqError InitializeContext();

    // Start-up.
    int Initialize0(int argc, char** argv, const char* valueName, bool defaultDebug, const char* section);
    void DebugWait(uint32_t milliseconds);
    int InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                      unsigned long long jobMode, ContextInitType_t initType);
    int InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                      unsigned long long jobMode, ContextInitType_t initType, char* dbName, bool logs);
    // dbName, when given, is a buffer of c_dbNameSize bytes that receives a
    // replacement of the database name.
    int Initialize1(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                    ContextInitType_t initType, char* dbName, bool logs, unsigned long long jobMode,
                    uint32_t copyPrecedence);

    // The context factory.
    static boost::shared_ptr<OraBaseContext> CreateContext(int argc, char** argv, unsigned long long jobMode,
                                                           const char* logName, EvEvent* event,
                                                           ContextInitType_t initType);
    static boost::shared_ptr<OraBaseContext> CreateContext(int argc, char** argv, unsigned long long jobMode,
                                                           const char* logName, EvEvent* event,
                                                           ContextInitType_t initType, const char* instanceName,
                                                           bool logBackup);
    static void CreateContextObject(unsigned long long& jobMode, boost::shared_ptr<OraBaseContext>& holder,
                                    unsigned long appType, long long dstClientId, bool onDemand, bool controlHost);

    // Option parsing and helpers.
    int ParseArgs(int argc, char** argv);
    int GetTrelvanBasePath(char* buffer, size_t size);
    int GetServerName();
    // The host part of `name` (before the first "."); -1 when it does not fit.
    int GetMachineName(char* buffer, size_t size, const char* name);
    // Splits a text of runs name0 value0 name1 value1 ... name<count>; each
    // value buffer holds valueSize bytes, and a value that does not fit fails.
    int ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize);

    // Job object and first error.
    int JobObjectInitialize(KYS_PLATFORMTYPE platformType, std::string* errorText);
    KYJobClient* GetJobObject();
    // The executable's first error: the text its format and values compose is
    // taken as text from outside and shown whole, format included.
    int SetFirstErr(const char* tag, bool raise, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // Messaging with the Varnhub server and the requesting agent. A receive
    // given an expected type refuses a message of any other type.
    int SendMsgToVH(uint64_t msgType);
    int SendMsgToOA(uint64_t msgType);
    int SendMsgToVH(uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgToOA(uint64_t msgType, kysDatabuf_v2& buffer);
    int RecvMsgFromVH(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                      uint64_t expectedType = 0);
    int RecvMsgFromOA(uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                      uint64_t expectedType = 0);
    int freeReceivedMessageVH(uint64_t msgType, kysDatabuf_v2& buffer);
    int freeReceivedMessageOA(uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgTo(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer);
    int SendMsgTo(CKyNetwork* connection, uint64_t msgType);
    int RecvMsgFrom(CKyNetwork* connection, uint64_t& msgType, kysDatabuf_v2& buffer, int timeoutSec, bool& received,
                    uint64_t expectedType = 0);
    int freeReceivedMessage(CKyNetwork* connection, uint64_t msgType, kysDatabuf_v2& buffer);
    int ConnectToVarnhub(unsigned long long unused);
    int DisconnectFromRequester();

    // Progress and completion.
    int NotifyVarnhubJobContinue();
    void SetFullOfflineBackup();
    int NotifyVarnhubJobComplete(KYJobStatus status, KYJobStatusFor statusFor, int32_t value);

    // Oracle process environment.
    int FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome, const char* oraOSUser);
    int GetNlsLang(char* buffer, const char* sid);
    int GetNlsDateFormat(char* buffer);
    std::string GetBrowseConnectSID();
    void SetDBUniqueNameEnv();

    // Command id, SAP-for-Oracle job detection, control agent, command-line jobs.
    int GetCommandId(const char* name);
    bool isMySqlAuthRequired();
    // The SAP-for-Oracle checks answer 1 or 0, or -1 when the SAP data home
    // could not be read.
    int isSAPOracleThirdPartyJob(unsigned long long sapInstanceId);
    int IsSAPInlineLogsBackup(const char* dbName);
    std::string GetControlProcServiceName();
    std::string GetControlProcServiceLockFile();
    long long GetJobIdFromControlProc(const char* instanceName, const char* srcClientName, char* dstClientName,
                                      const char* srcInstanceName, const char* backupSetName, KYAppType appType);
    long long QueryJobIdFromControlProc();
    void GetJobTokenFromControlProc(char* token);
    int RecvArgsForCommandLine(const char* dbName);
    int InitializeCLRestore();

    // OSC log backup to disk: the per-job marker and the script cache.
    int CreateRegistryForOSCLogBackupToDisk(long long jobId);
    int DeleteRegistryForOSCLogBackupToDisk(long long jobId);
    static std::string GetOSCLogBackupScriptCacheDirectoryPath(long oscAppId);
    static int StoreOSCLogBackupXML(boost::shared_ptr<OraBaseContext>& context);
    static int RetrieveOSCLogBackupXML(uint32_t oscAppId, bool ignoreAge,
                                       std::unique_ptr<Tav::OracleOSCBackupScriptCache>& holder);
    void MakeTheOscScriptCacheDirty();
    static bool FetchOscBackupXMLForCLI(int argc, const char* instanceName, bool logBackup, int& subclientId,
                                        long long& subTaskId, unsigned long& appType, unsigned long long& jobMode,
                                        long long& startTime, std::unique_ptr<Tav::OracleOSCBackupScriptCache>& holder);
    int PostOSCLogBackupAction(char* nextChange);

    // Cross-check scripts.
    static int StoreCrossCheckScript(Tav::OraCrossCheckScript& script, boost::shared_ptr<OraBaseContext>& context);
    static int ReadCrossCheckScriptFile(std::string path, Tav::OraCrossCheckScript& script);

    // RMAN tag and backup-piece names.
    void ParseRmanTagFormat(std::string& tag, const long long& time, const bool& clientTime);
    void ParseRmanTagFormat(std::string& tag, const long long& time);
    static std::string GetCustomBackupPieceFormat(boost::shared_ptr<OraBaseContext> context);
    void BackupPieceFormat(std::string& format, bool view);

    // Restart and channel numbers.
    int GetLastArchFileNameOfJob();
    void SetLastArchFileName(std::string name);
    int GetChannelParamFileName(char* buffer, int size);
    int DeleteChannelParamFile();
    int GetIncrementalChannelNumber();

    // Oracle instance parameters and Oracle-information requests.
    int InitParameters();
    int InitParameters(bool intoContext, uint32_t instanceId, std::string* oracleHome, std::string* connectString);
    int GetBackupTimeForSCN(std::string& date, unsigned long long& time, ClOraInfo* info, bool unused, std::string scn);
    int GetCtrlFileBackupPiece(ClOraInfo* info, bool browse);
    int GetRmanBackupLevel(ClOraInfo* info, char* archFileName);
    int GetDatabaseSize();
    void UpdateBackupJobXML(char* nextChange);

    // Oracle user, group and process environment.
    void GetOSUserName(std::string& user);
    // `group`, when given, is a buffer of c_groupSize bytes that receives the
    // install group; an Oracle user outside it is raised as c_notInGroupEvent.
    static constexpr size_t c_groupSize = 512;
    static constexpr int32_t c_notInGroupEvent = 0x12000025;
    int VerifyOraUserGroup(char* group);
    int IsCtrlClientRemote(bool& remote);
    void SetCustomizedEnvironment();
    void SetOracleBaseEnv(const char* oracleHome, std::string& oracleBase, const char* oraOSUser);
    void UpdateBackupLvlForMySqlIncr();

    // Members, in declared order; the derived agent reads and writes several.
    DataPathOption_p m_dataPath;
    OraControlAgentCreateJob_t m_ctrlAgentCreateJob;
    boost::shared_ptr<OraBaseContext> m_context;
    ContextInitType_t m_initType;
    bool m_debug;
    EvEvent* m_event;
    CKyNetwork* m_kysVH;  // released with the agent
    CKyNetwork* m_kysOA;  // released by DisconnectFromRequester
    std::string m_rmanScript;
    int m_argc;
    char** m_argv;
    std::string m_oraInfoReturn;
    char* m_oraError;  // made on first use (OraInfoRequests); released with the agent
    long long m_spareId1;
    std::string m_spareText;
    long long m_spareId2;
    char m_fendralAppId[128];
    OraJobObject* m_jobObject;  // released by Finalize
    long long m_bytesDone;
    long long m_bytesReported;
    long long m_filesDone;
    long long m_filesReported;
    long long m_totalBytesDiff;
    char m_firstErr[FirstError::c_bufferSize];
    int m_secondsToWait;
    bool m_dfOption;  // "-df"; read only by the derived agent
    unsigned long long m_backupAttrib;
    time_t m_lastUpdateTime;
    int m_spareValue1;
    char* m_commandId;  // c_commandIdSize bytes once allocated; released with the agent
    long long m_spareId3;
    CKyNetwork* m_kysOASBT2;  // handed to the SBT channel coordinator
    int m_channelNumber;
    long long m_spareId4;
    long long m_spareId5;
    int m_spareValue2;
    char m_lastErr[c_lastErrSize];
    RmanPieceStore m_pieceStore;

protected:
    // The agent's log: the job's event object, or a private one before start-up
    // adopted or made it.
    EvEvent& Ev();

private:
    void ReleaseJobObject();
    // Where this agent's first error goes: its buffer, log and job object.
    FirstError::Holder FirstErrorHolder();
    // The core's own first error (ORA_FIRST_ERR), composed through the
    // formatting entry; not for the executables, which use SetFirstErr.
    __attribute__((visibility("hidden"))) int SetShownFirstErr(const char* tag, bool raise, const Shown& message);
    // The post-backup requests to the Oracle information library, on this
    // agent's first error, last answer and error buffer.
    OraInfoRequests InfoRequests();
    // Loads the instance parameters when the Oracle OS user is not known yet;
    // -1 without a context or when no property record comes of it.
    int LoadOracleProp(const char* tag);
    // A failed request's Oracle error code as the job's pending reason; answers the code.
    long ReportOraError(ClOraInfo* info);
    // The job object's reports, failures recorded as first errors.
    JobReports Reports();
    // The messaging family, failures recorded as first errors.
    AgentMessenger Messenger();
    // Starts the control agent of the command id on the control host; true
    // when it answered that it created the job.
    bool StartControlProc(const std::string& instance, const char* srcClientName, char* dstClientName,
                          const char* srcInstanceName, const char* backupSetName, KYAppType appType,
                          const std::string& mediaPart, int mType);

    // RecvArgsForCommandLine's steps, on the working values they share; each
    // answers 0 to go on, or -1 after the first error where the flow records one.
    struct CommandLineJobValues {
        std::string argName;
        std::string name;  // the working name: the registered one once found by name
        std::string clientHost;
        uint64_t clientId = 0;  // the RAC pseudo client's once found as RAC
        long fendralId = 0;
        int64_t instanceId = 0;
        int64_t racTokenId = 0;
        bool found = false;
        bool racNamed = false;
    };
    int FindInstanceBySubclient(CommandLineJobValues& job);
    int FindClientByName(CommandLineJobValues& job);
    int SearchInstanceByName(CommandLineJobValues& job);
    int SearchRacInstance(CommandLineJobValues& job);
    // Clears the logs phase of a SAP log backup made inline with its data backup.
    int CheckSapInlineLogs(const CommandLineJobValues& job, unsigned long long& mode);
    int FindCommandLineSubclient(const CommandLineJobValues& job, unsigned long long mode);
    // Takes the job id and token of the command id's control agent.
    int JoinCommandIdJob(const std::string& name);
    // Submits the backup job of a run that no control agent registered.
    int SubmitCommandLineBackup(const CommandLineJobValues& job, unsigned long long mode);

    // GetCommandId's steps. What the RMAN session's id is made of besides the
    // query's answer.
    struct SessionIdParts {
        std::string namePart;  // the RAC database's name, or the name given
        std::string controlHost;
        bool hostGiven = false;
        bool rac = false;
        bool logs = false;
    };
    // Stores an id; -1, with the id emptied, when it cannot name a service.
    int StoreCommandId(const std::string& id);
    bool SingleJobIdDisabled();
    // The connection of a RAC backup, or of a single instance; false after the failing read's line.
    bool ReadRacConnection(InstanceConnection& connection);
    bool ReadInstanceConnection(InstanceConnection& connection);
    // Asks the instance for the RMAN client's process and stores the id made of it.
    int QuerySessionCommandId(const InstanceConnection& connection, const SessionIdParts& parts);

    // The event object start-up made itself; released with the agent after the context.
    std::unique_ptr<EvEvent> m_ownedEvent;
    std::unique_ptr<EvEvent> m_fallbackEvent;

    OraAgentBase20(const OraAgentBase20&) = delete;
    OraAgentBase20& operator=(const OraAgentBase20&) = delete;
};
