#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "agentshared/AgentFieldSizes.h"
#include "agentshared/FirstError.h"
#include "agentshared/OraInfoRequests.h"
#include "appmgr/KYAppType.h"
#include "common/CloneSnapParameters.h"
#include "common/DataPathOption_p.h"
#include "common/OraExport.h"
#include "common/RawEventArguments.h"
#include "context/OraBaseContext.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYJobReq.h"
#include "legacy/OwnedTexts.h"
#include "net/OraControlAgentCreateJob_t.h"

class AgentMessenger;
class CKyNetwork;
class ClOraInfo;
struct DataPathOption;
class EvEvent;
class Shown;
class InstanceByName;
class InstanceConnection;
class JobReports;
class KYJobClient;
class OraJobObject;
class kysDatabuf_v2;

// The agent base class of the older agent executables. Each executable derives
// its agent from it, supplies Run, and drives one object per process:
// constructor, Initialize0, optionally DebugWait, Initialize1, the job's work,
// Finalize, destruction. It holds no context object: the job's ids, names and
// flags live in its own members, which its option parser and start-up fill and
// the derived agent reads and writes.
//
// Owned texts (the char* members marked so) are allocated with new[], by the
// library or by the derived agent; the OwnedTexts holders free them, in
// Finalize and where a text is replaced.
class ORA_EXPORT OraAgentBase {
public:
    static const size_t c_hostNameSize = agentfield::c_hostNameSize;
    static const size_t c_appIdTextSize = 132;
    static const size_t c_oraModeSize = 11;
    static const size_t c_jmTokenSize = agentfield::c_jobTokenSize;
    static const size_t c_failureTextSize = 512;
    static const size_t c_spareNameSize = 256;
    static const size_t c_commandIdSize = agentfield::c_commandIdSize;

    // Run roles of m_backup: the job-mode bit of the run, which the job
    // object takes as its job mode.
    static const uint32_t c_roleBackup = OraBaseContext::eJmBackup;
    static const uint32_t c_roleRestore = OraBaseContext::eJmRestore;
    static const uint32_t c_roleCrossCheck = OraBaseContext::eJmCrossCheck;
    static const uint32_t c_roleDiscovery = OraBaseContext::eJmDiscover;

    struct RestoreArgs {
        long long taskId;
        bool rap;
        uint32_t copy;
    };

    // The parsed job arguments.
    struct InitArgs {
        char serverName[c_hostNameSize];
        char vmName[c_hostNameSize];
        long long jobId;
        uint32_t fdId;
        uint32_t appId;
        uint32_t clientId;
        uint32_t instanceId;
        uint32_t appType;
        unsigned long long jobMode;
        int mav;
        long long streams;
        bool version;
        int level;
        bool bap;
        RestoreArgs restoreArgs;
    };

    OraAgentBase();

    // Virtual operations, in slot order.
    virtual ~OraAgentBase();
    // The executable's own work; the library never calls it.
    virtual int Run() = 0;
    virtual int Close();
    virtual int SendBrowseErrToOA(unsigned long oraErrorCode, const char* errorText);
    virtual int BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values);
    virtual int GetBackupCompletionTime(ClOraInfo* info, bool browse);
    virtual int RecvOraParams();
    virtual void Finalize(bool unused);
    virtual long long SapCountLines(const char* path);
    virtual std::string SapCreateJobResultsDir();
    virtual void SapStartPhase(const char* path, bool restore);
    virtual void SapUpdatePhase(bool restore);
    virtual void SapCompletePhase(bool restore);
    virtual int ParseAgentSpecificArgs(int argc, char** argv);
    virtual int PostBrowse();

    // Closes and releases the requesting agent's session of a cross-check run;
    // in every other run the session stays with the derived agent. Always 0.
    int DisconnectFromHarrowen();

    // Option parsing: job words and options into the members; 0 or -1.
    int ParseArgs(int argc, char** argv);
    // Helpers shared with the newer agent.
    int GetServerName();
    int GetTrelvanBasePath(char* buffer, size_t size);
    int GetMachineName(char* buffer, size_t size, const char* name);
    int ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize);

    // Command-line jobs: the command id of an RMAN session, the control
    // agent's election and job-info query, and the registration of an
    // argument-less run with a job.
    //
    // Elects the channel that starts the control agent, then asks it for the
    // job: the job id, or -1. `dstClientName` (ControlAgentLink::c_clientFieldSize
    // bytes) may be rewritten.
    long long GetJobIdFromControlProc(const char* instanceName, const char* srcClientName, char* dstClientName,
                                      const char* srcInstanceName, const char* backupSetName, KYAppType appType);
    long long QueryJobIdFromControlProc();
    // A job the control agent created carries no job-manager token.
    void GetJobTokenFromControlProc(char* token);
    // A value of the media-parameters file longer than this is not taken.
    static constexpr size_t c_mediaParamsLineLimit = 1023;
    // Reads a media-parameters file ("[sp]", "[quayhost]", "[library]",
    // "[drivepool]" headers, each followed by its value line).
    int ParseMediaParamsInputFile(DataPathOption* dataPath, std::string path);
    int CheckForDataPathRelatedErrors(KYJobSubmitError code, const char* lastErrorText);
    // The command id of the channel's RMAN session, in m_commandID; 0 when one
    // was made, -1 when none was (the caller registers the job otherwise).
    int GetCommandId(const char* name);
    // Registers a command-line restore with a job of its own. 0 or -1.
    int InitializeCLRestore();

    // ---- Oracle environment and instance parameters ----
    // NLS_LANG into the caller's buffer of NlsSettings::c_valueSize bytes; a SID given first becomes
    // the agent's SID. Always 0.
    int GetNlsLang(char* buffer, const char* sid);
    // NLS_DATE_FORMAT into the caller's buffer of NlsSettings::c_valueSize bytes. Always 0.
    int GetNlsDateFormat(char* buffer);
    // The environment lists of the Oracle information library (entries the
    // caller releases with free()) and the process's NLS and SQLPATH
    // variables; without all three texts the agent's own are used. 0 or -1.
    int FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome, const char* oraOSUser);
    // Deciphers the stored password in the caller's 257-byte buffer in place;
    // a wide buffer is refused. 0 or -1.
    int DecryptThePassword(char* password, wchar_t* widePassword);
    // The instance's Oracle OS user, SID, home and connect string into the
    // fields that are still unset. 0 or -1.
    int InitParameters();

    // ---- RMAN naming, restart, channel numbers ----
    // The tag template expanded in place (the flag: local time and the
    // snapshot job id); the backup-piece format, untouched when disabled.
    void ParseRmanTagFormat(std::string& tag, const long long& time, const bool& clientTime);
    void ParseRmanTagFormat(std::string& tag, const long long& time);
    void BackupPieceFormat(std::string& format, bool view);
    // The host's local time ahead of UTC, in seconds.
    long long GetTimeShiftSecs();
    // The restart point: the job's earliest named archive file; 0, or -1 when
    // the archive manager fails.
    int GetLastArchFileNameOfJob();
    void SetLastArchFileName(std::string name);
    // The job's channel counter, shared with the newer agent's channels.
    int GetChannelParamFileName(char* buffer, int size);
    int DeleteChannelParamFile();
    int GetIncrementalChannelNumber();

    // Start-up: Initialize0, optionally DebugWait, then Initialize1, which
    // runs InitEventArgs. dbName, when given, is a buffer of at least
    // agentword::c_oraSidMaxLength + 1 bytes that a command-line backup may
    // fill with the SID of "KyOraSID".
    int Initialize0(int argc, char** argv, const char* valueName, bool defaultDebug, const char* section);
    void DebugWait(uint32_t milliseconds);
    int InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue);
    int Initialize1(int argc, char** argv, EvEvent* event, const char* logName, int eventValue, char* dbName,
                    bool logsBackup, int mode, uint32_t copyPrecedence);
    // Registers a command-line run with its job; start-up calls it. Finds the
    // instance and subclient of a run RMAN started and joins or submits its
    // job; `dbName` is only read. 0 or -1.
    int RecvArgsForCommandLine(const char* dbName);

    // ---- Post-backup database information (the executables call PostBrowse) ----
    // The date of the SCN's backup ("W O" for an empty SCN), the answer kept
    // whole. 0 or -1.
    int GetBackupTimeForSCN(std::string& date, ClOraInfo* info, bool unused, std::string scn);
    // The RMAN level of the archive file's backup into m_backupLevel. 0 or -1.
    int GetRmanBackupLevel(ClOraInfo* info, char* archFileName);

    // Job object, first error, progress and completion.
    int JobObjectInitialize(KYS_PLATFORMTYPE platformType);
    KYJobClient* GetJobObject();
    // The executable's first error: the text its format and values compose is
    // taken as text from outside and shown whole, format included.
    int SetFirstErr(const char* tag, bool raise, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int NotifyVarnhubJobContinue();
    void SetFullOfflineBackup();
    int NotifyVarnhubJobComplete(KYJobStatus status, KYJobStatusFor statusFor);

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

    unsigned long long GetJobMode() const { return m_initArgs.jobMode; }
    unsigned long long GetDBID() const { return m_dbid; }
    bool IsVexCmdOracleJob() const { return m_isVexCmdOracleJob; }

    // Members, in declared order; the derived agent reads and writes several.
    DataPathOption_p m_dataPathOption;
    OraControlAgentCreateJob_t m_ctrlAgentJobErr;
    uint32_t m_backup;
    bool m_debug;
    long long m_spare1;
    InitArgs m_initArgs;

private:
    // Reached through Ev() alone; start-up sets it. Never released by the agent.
    EvEvent* m_event;

public:
    CKyNetwork* m_kysVH;   // released by Finalize
    CKyNetwork* m_kysOA;   // the derived agent's; released only in a cross-check run
    char* m_rmanConnect;   // owned
    char* m_rmanName;      // owned
    char* m_rmanPassword;  // owned
    char* m_rmanService;   // owned
    long long m_spare2;
    std::string m_rmanScript;
    int m_argc;
    char** m_argv;
    std::string m_oraInfoReturn;
    char* m_oraError;        // owned
    char* m_oraObjNameList;  // owned
    char* m_oraHome;         // owned
    char* m_oraConnect;      // owned
    char* m_oraName;         // owned
    char* m_oraPassword;     // owned
    char* m_oraService;      // owned
    char* m_oraSID;          // owned
    char* m_oraUser;         // owned
    char* m_ntDomain;        // owned
    char* m_ntPassword;      // owned
    char* m_oraTnsAdmin;     // owned
    char* m_oraVersion;      // owned
    void* m_spare3;
    char* m_oraPFilePath;        // owned
    char* m_oraControlFilePath;  // owned
    char* m_oraLogFilePath;      // owned
    char* m_rmanLog;             // owned
    uint32_t m_runStatus;
    int m_backupLevel;
    char m_appIdText[c_appIdTextSize];
    bool m_dataBackup;
    bool m_logsBackup;
    bool m_ctrlFileRestore;
    bool m_dataRestore;
    long long m_spare4;
    OraJobObject* m_jobObject;  // released by Finalize
    long long m_bytesDone;
    long long m_bytesReported;
    long long m_filesDone;
    long long m_filesReported;
    long long m_totalBytesDiff;
    bool m_harrowenView;
    bool m_fullOfflineBackup;
    char m_oraMode[c_oraModeSize];
    bool m_restart;
    char* m_lastArchFName;     // owned
    char* m_firstArchFName;    // owned
    char* m_archFileBkupDate;  // owned
    char m_firstErr[FirstError::c_bufferSize];
    int m_selOnlineLogStreams;
    int m_selOnlineLogArchGroupId;
    int m_secondsToWait;
    char m_clientHostName[c_hostNameSize];
    char m_clientName[c_hostNameSize];
    char m_ctrlHostName[c_hostNameSize];
    char m_qhHostName[c_hostNameSize];
    char m_spareName[c_spareNameSize];
    char m_jmToken[c_jmTokenSize];
    unsigned long long m_dbid;
    unsigned long long m_racClientId;
    unsigned long long m_racInstTokenId;
    char* m_databaseName;  // the derived agent's; never released by the agent
    bool m_isVexCmdOracleJob;
    bool m_snap;
    bool m_snapToTape;
    long long m_snapJobId;
    bool m_dfFlag;
    int m_srcInstanceId;
    int m_racInstanceId;
    int m_racInstStreams;
    bool m_tableRestore;
    bool m_tableBrowse;
    bool m_preview;
    bool m_snapClone;
    long long m_taskId;
    long long m_guiSeqNum;
    unsigned long long m_backupAttrib;
    long long m_lastUpdateTime;
    int m_spare5;
    std::string m_spareText1;
    std::string m_spareText2;
    char* m_commandID;  // owned, c_commandIdSize bytes
    long long m_spare6;
    CKyNetwork* pCtrlSession;  // released by Finalize
    int m_channelNumber;
    long long m_spare7;
    bool m_vss;
    long long m_spare8;
    CloneSnapParameters m_cloneSnapParams;
    int m_spare9;
    char m_failureText[c_failureTextSize];
    int m_cmdLineJob;
    bool m_racOneNode;
    bool m_startedByJobManager;
    bool m_policyManagedRac;

protected:
    // The agent's log: the job's event object, or a private one before start-up
    // adopted or made it.
    EvEvent& Ev();
    // Adopts the job's event object, as start-up does with a given one.
    void SetEvent(EvEvent* event) { m_event = event; }

private:
    // Where this agent's first error goes: its buffer, log and job object.
    FirstError::Holder FirstErrorHolder();
    // The core's own first error (ORA_FIRST_ERR), composed through the
    // formatting entry; not for the executables, which use SetFirstErr.
    __attribute__((visibility("hidden"))) int SetShownFirstErr(const char* tag, bool raise, const Shown& message);
    // The post-backup requests to the Oracle information library, on this
    // agent's first error, last answer and error buffer.
    OraInfoRequests InfoRequests();
    // Replaces m_archFileBkupDate with a new array of `size` bytes holding
    // the date; false when it cannot be made.
    bool SetArchFileBkupDate(const std::string& date, size_t size);
    // Start-up's copies into the fixed name members; false, after recording
    // the first error, when the value does not fit.
    bool CopyName(const char* tag, const char* what, const std::string& value, char* member, size_t size);
    bool LookUpClientHost(const char* tag, const std::string& clientName, bool sourceClient);
    // The job object's reports, failures recorded as first errors.
    JobReports Reports();
    // The messaging family, failures recorded as first errors.
    AgentMessenger Messenger();
    // Copies an option's value into a fixed member; false when it does not fit.
    bool CopyOption(const char* option, const char* value, char* member, size_t size);

    std::unique_ptr<EvEvent> m_fallbackEvent;
    // Command-line jobs: the start request of the elected channel; true once
    // the control agent created the job.
    bool StartControlAgent(const std::string& instance, const char* srcClientName, char* dstClientName,
                           const char* srcInstanceName, const char* backupSetName, KYAppType appType,
                           const std::string& mediaPart);
    // RecvArgsForCommandLine's steps, on the instance they look for; each
    // answers 0 to go on, or -1 after the first error where the flow records one.
    struct CommandLineInstance {
        std::string name;  // the working name: the registered one once found by database name
        std::string racDbName;
        uint64_t clientId = 0;
        uint64_t workingClientId = 0;  // the RAC pseudo client's once found as RAC
        uint64_t appType = 0;
        int64_t instanceId = 0;
        bool racNamed = false;
        bool found = false;
    };
    int FindActiveInstance(CommandLineInstance& found);
    int SearchInstanceByType(InstanceByName& byName, CommandLineInstance& found);
    int SearchInstanceByDbName(InstanceByName& byName, CommandLineInstance& found);
    int SearchRacInstance(CommandLineInstance& found);
    // Clears the logs phase of a SAP log backup made inline with its data backup.
    int CheckSapInlineLogs(const CommandLineInstance& found);
    int FindCommandLineSubclient(const CommandLineInstance& found);
    // Takes the job id and token of the command id's control agent.
    int JoinCommandIdJob(const std::string& name);
    // Submits the backup job of a command-line run that no control agent
    // registered. 0 or -1.
    int SubmitCommandLineBackup(const std::string& name, uint64_t workingClientId);
    // GetCommandId's steps. What the RMAN session's id is made of besides the
    // query's answer.
    struct SessionIdParts {
        std::string dbName;  // a RAC job's database
        bool hostGiven = false;
        bool rac = false;
    };
    // Stores an id; -1 when it cannot name a service.
    int StoreCommandId(const std::string& id);
    bool SingleJobIdDisabled();
    // A RAC job's database name and control host; false when it has no database name.
    bool ReadRacSession(const std::string& givenName, SessionIdParts& parts);
    // The connection of a RAC backup, or of a single instance; false after the failing read's line.
    bool ReadRacConnection(InstanceConnection& connection);
    bool ReadInstanceConnection(InstanceConnection& connection);
    // Asks the instance for the RMAN client's process and stores the id made of it.
    int QuerySessionCommandId(InstanceConnection& connection, const SessionIdParts& parts);
    // The text m_ctrlAgentJobErr refers to, kept beyond the request it came from.
    std::string m_ctrlAgentJobErrText;

    // The event object start-up made itself; the derived agent may still log
    // through it until the agent goes.
    std::unique_ptr<EvEvent> m_ownedEvent;

    // The owned texts in the three runs in which Finalize frees them.
    OwnedTexts m_oracleTexts;
    OwnedTexts m_archiveTexts;
    OwnedTexts m_commandIdText;

    OraAgentBase(const OraAgentBase&) = delete;
    OraAgentBase& operator=(const OraAgentBase&) = delete;
};

// The owner of the host's Oracle instance table (/etc/oratab) into `name`
// when the name is shorter than `limit` (else an empty name); 0, or -1 when
// the table or its owner cannot be read. Lines go to `event`.
int GetOracleUserName(char* name, int limit, EvEvent* event);
