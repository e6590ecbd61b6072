#include "agent/OraAgentBase20.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "agent/OraAgentBase20JobWords.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "event/EvEvent.h"
#include "host/HostFolders.h"
#include "host/files/OwnerOnlyFile.h"
#include "jobmgr/EvRstTask.h"
#include "msg/Tav/OraCrossCheckScript.h"
#include "oracle/OraHelpers.h"
#include "tav/OracleOSCBackupScriptCache.h"

namespace {

const char* const c_tag = "::CreateContext";
const char* const c_traceFileName = "BrenvikDebug.log";
const char* const c_traceEnter = "Enter CreateContext\n";
const char* const c_traceNoEvent = "new EvEvent returned NULL\n";
const char* const c_traceEventInit = "EvEvent::Initialize failed\n";
const int c_factoryEventValue = 1;
const KYAppType c_appTypeOracleDefault = KY_APPTYPE_ORACLE;
// Flags of the table-restore option.
const uint64_t c_tableRestoreFlag = taskopt::tablerestore::c_bitTableRestore;
const uint64_t c_auxInstanceNamedFlag = taskopt::tablerestore::c_bitAuxiliaryNamed;

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The start-up trace: written only into a file that is already there as a
// regular file of this user with no second name; it is never created and no
// link is followed.
class StartupTrace {
public:
    StartupTrace()
    {
        const std::string path = HostFolders::TempDir() + "/" + c_traceFileName;
        std::string refusal;
        m_file = OwnerOnlyFile::Open(path, O_WRONLY | O_TRUNC, OwnerOnlyFile::eSharedFolder,
                                     OwnerOnlyFile::c_othersMayWrite, refusal);
    }

    void Write(const char* line)
    {
        if (!m_file.IsOpen())
            return;
        const size_t length = std::strlen(line);
        if (::write(m_file.Get(), line, length) != static_cast<ssize_t>(length))
            Close();
    }
    void Close() { m_file.Reset(); }

private:
    FileDescriptor m_file;
};

// An instance object that can be had: the record behind the id exists.
std::unique_ptr<OracleInstance> InstanceOf(long long instanceId)
{
    std::unique_ptr<OracleInstance> instance(new OracleInstance(instanceId));
    int64_t id = 0;
    if (instance->getInstanceId(id) != 0)
        instance.reset();
    return instance;
}

// Whether the instance is an on-demand one. A record that does not say is no
// on-demand instance; a query that failed gives no context, as it would pick
// the wrong context class.
bool ReadOnDemand(const OracleInstance& instance, bool& onDemand, EvEvent& event)
{
    if (PropertyQueryFailed(instance.isOnDemand(onDemand))) {
        ORA_DEBUG(event, c_tag, "Query of the instance's on-demand setting failed");
        return false;
    }
    return true;
}

// Hands the caller the context; an event object that the factory made lives
// exactly as long as the context that refers to it.
boost::shared_ptr<OraBaseContext> WithOwnedEvent(boost::shared_ptr<OraBaseContext> context, EvEvent* madeEvent)
{
    if (!madeEvent)
        return context;
    OraBaseContext* raw = context.get();
    return boost::shared_ptr<OraBaseContext>(raw, [context, madeEvent](OraBaseContext*) mutable {
        context.reset();
        delete madeEvent;
    });
}

// Start-up trace file and event object: the caller's, else one made here and kept in `madeEvent`.
EvEvent* EventForContext(EvEvent* event, const char* logName, std::unique_ptr<EvEvent>& madeEvent)
{
    StartupTrace trace;
    trace.Write(c_traceEnter);
    if (event)
        return event;
    madeEvent.reset(new (std::nothrow) EvEvent());
    if (!madeEvent) {
        trace.Write(c_traceNoEvent);
        return nullptr;
    }
    if (!madeEvent->initialize(c_factoryEventValue, EvDebug::getLogId(logName), 0, nullptr, "")) {
        trace.Write(c_traceEventInit);
        return nullptr;
    }
    return madeEvent.get();
}

// What one call of the factory reads after the job words and hands to the
// context. The objects come after the context: those it did not take are
// released before it.
struct FactoryRun {
    FactoryRun(int count, ContextInitType_t kind, const char* signature, EvEvent& log)
        : argc(count), initType(kind), sig(signature), event(log)
    {}

    const int argc;
    const ContextInitType_t initType;
    const char* const sig;
    EvEvent& event;
    oraagent::JobWordValues v;
    std::unique_ptr<Tav::OracleOSCBackupScriptCache> cachedScript;
    bool fromSbt = false;
    boost::shared_ptr<OraBaseContext> holder;
    bool onDemand = false;
    long long dstClientId = 0;
    int streams = 0;
    std::unique_ptr<OracleInstance> instance;
    std::unique_ptr<ApplicationId> appId;
    std::unique_ptr<EvRstTask> rstTask;
};

// How the OSC disk-backup step ended.
enum class OscOutcome { eFallBack, eMade, eFailed };

// OSC fetch: log backups of an argument-less RMAN channel may come with a cached script.
void FetchCachedOscScript(FactoryRun& run, const char* instanceName, bool logBackup)
{
    oraagent::JobWordValues& v = run.v;
    const bool fromSbt =
        OraAgentBase20::FetchOscBackupXMLForCLI(run.argc, instanceName, logBackup, v.subclientId, v.subTaskId,
                                                v.appType, v.jobMode, v.startTime, run.cachedScript);
    run.fromSbt = fromSbt;
    if (run.cachedScript && fromSbt) {
        ORA_LOG(0, run.sig, "Setting VH offline for SBT backup vhOffline ");
        v.vhOffline = true;
    }
    ORA_LOG(0, run.sig,
            " argc = [%d] JobMode=[%llx] logBackup =[%s] subTaskId=[%lld] OraOscDiskBackupMode=[%s], fromSbt ={%s]",
            run.argc, v.jobMode, BoolText(logBackup), v.subTaskId,
            BoolText((v.jobMode & OraBaseContext::eJmOscDiskBackup) != 0), BoolText(fromSbt));
}

// Whether the job is an OSC log backup to disk that its cached script may describe.
bool IsOscDiskBackup(const oraagent::JobWordValues& v)
{
    return v.jobId == 0 && v.subTaskId != 0 && (v.jobMode & OraBaseContext::eJmOscDiskBackup) && v.appType != 0;
}

// OSC disk-backup context: the job's ids, start time and offline flag on the context.
void PrepareOscContext(FactoryRun& run)
{
    const oraagent::JobWordValues& v = run.v;
    OraBaseContext& ctx = *run.holder;
    ctx.AllocateOracleProp();
    ctx.AllocateContextPrivate();
    ctx.SetBackupStartTime(v.startTime);
    ORA_LOG(0, run.sig, "SubTaskId [%lld]", v.subTaskId);
    ctx.SetJobMode(v.jobMode);
    ctx.SetSubTaskId(static_cast<unsigned long long>(v.subTaskId), run.fromSbt);
    if (run.fromSbt && ctx.GetJobId() == 0)
        ctx.SetJobId(v.subTaskId);
    if (v.vhOffline)
        ORA_LOG(0, run.sig, "setting VH offline");
    ctx.SetVHOffline(v.vhOffline);
}

// OSC disk-backup context: the cached script into the context; 0 when it filled it.
int FillFromOscCache(FactoryRun& run)
{
    const oraagent::JobWordValues& v = run.v;
    OraBaseContext& ctx = *run.holder;
    std::unique_ptr<Tav::OracleOSCBackupScriptCache>& cache = ctx.GetOSCBackupScriptCachePtr(true);
    int status = 0;
    if (run.cachedScript)
        cache = std::move(run.cachedScript);
    else
        status = OraAgentBase20::RetrieveOSCLogBackupXML(static_cast<uint32_t>(v.subclientId), v.vhOffline, cache);
    ctx.SetFendralId(v.fendralId);
    ctx.SetSubclientId(v.subclientId);
    ctx.SetOscSubclientId(static_cast<unsigned long long>(static_cast<long long>(v.subclientId)));
    if (!cache)
        ORA_LOG(0, run.sig, "Script Cache not present or may be corrupt, retrieving options from VH");
    if (status == 0)
        status = ctx.PopulateContextFromOSCBackupCache();
    return status;
}

// OSC disk-backup context: made from the cached script, else the normal way makes it from Varnhub.
OscOutcome ContextFromOscCache(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    OraAgentBase20::CreateContextObject(v.jobMode, run.holder, v.appType, 0, false,
                                        !(v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse));
    if (v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse)
        v.subTaskId = 0;
    if (!run.holder)
        return OscOutcome::eFallBack;
    PrepareOscContext(run);
    const int status = FillFromOscCache(run);
    if (status == 0) {
        ORA_LOG(0, run.sig, "Successfully created context");
        return OscOutcome::eMade;
    }
    ORA_LOG(-1, run.sig, "OSC Rman script cache is corrupt, therefore retrieving from Varnhub");
    if (!(v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse) && v.forceDiskBackup &&
        !run.holder->GetDBLogBackupWriterPtr(0, false)) {
        ORA_LOG(-1, run.sig, "Failed to initialize DataServer context");
        UpdateOSCRACDBStatus(status, v.subclientId);
        return OscOutcome::eFailed;
    }
    // The normal way makes the context afresh; where it makes none, this
    // unfilled one must not be handed out in its place.
    run.holder.reset();
    return OscOutcome::eFallBack;
}

// Cross-check script: a stored script names the job in place of the words.
bool ReadStoredCrossCheckScript(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    if (!(v.jobMode & OraBaseContext::eJmScriptCrossCheck) || v.crossCheckScript.empty())
        return true;
    Tav::OraCrossCheckScript script;
    if (OraAgentBase20::ReadCrossCheckScriptFile(v.crossCheckScript, script) != 0) {
        ORA_DEBUG(run.event, c_tag, "Error reading script from file [%s]", v.crossCheckScript);
        return false;
    }
    typedef Tav::OraCrossCheckScript S;
    v.subclientId = static_cast<int>(script.Field(S::eSubclientId, S::eSubclientIdTag));
    v.instanceId = script.Field(S::eInstanceId, S::eInstanceIdTag);
    v.clientId = script.Field(S::eClientId, S::eClientIdTag);
    v.fendralId = script.Field(S::eFendralId, S::eFendralIdTag);
    run.streams = static_cast<int>(script.Field(S::eStreams, S::eStreamsTag));
    v.jobId = script.Field(S::eJobId, S::eJobIdTag);
    v.appType =
        static_cast<unsigned long>(static_cast<long>(static_cast<int>(script.Field(S::eAppType, S::eAppTypeTag))));
    v.jobMode |= static_cast<unsigned long long>(script.Field(S::eJobMode, S::eJobModeTag));
    ORA_DEBUG(run.event, c_tag, "clientId = [%ld]", static_cast<long>(v.clientId));
    return true;
}

// The instance object of the job's instance id, and whether it is an on-demand one.
bool OpenInstance(FactoryRun& run)
{
    run.instance = InstanceOf(run.v.instanceId);
    if (!run.instance) {
        ORA_DEBUG(run.event, c_tag, "Lookup failed for Instance. Unable to get instance with Id=[%ld]",
                  static_cast<long>(run.v.instanceId));
        return false;
    }
    return ReadOnDemand(*run.instance, run.onDemand, run.event);
}

// Lookup way: the application type and instance of the job's sub-client.
bool ResolveFromSubclient(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    EvEvent& event = run.event;
    run.appId.reset(new ApplicationId(v.fendralId, v.subclientId));
    if (run.appId->getApplicationId() != 0) {
        ORA_DEBUG(event, c_tag, "cannot create get valid ApplicationId object with [%lu:%d] args",
                  static_cast<unsigned long>(v.fendralId), v.subclientId);
        return false;
    }
    uint64_t subclientType = v.appType;
    // The type picks the context class: one that could not be read must not
    // leave the words' type in its place.
    if (run.appId->getAppType(subclientType) != 0) {
        ORA_DEBUG(event, c_tag, "Query of the application type of [%lu:%d] failed",
                  static_cast<unsigned long>(v.fendralId), v.subclientId);
        return false;
    }
    v.appType = static_cast<unsigned long>(static_cast<uint32_t>(subclientType));
    // Only an Oracle subclient's instance is an Oracle instance; a SAP HANA
    // subclient's is of its own kind.
    Instance* subclientInstance = run.appId->getInstance();
    const bool hana = v.appType == static_cast<unsigned long>(KY_APPTYPE_SAP_HANA);
    if (!subclientInstance || (!hana && !dynamic_cast<OracleInstance*>(subclientInstance))) {
        ORA_DEBUG(event, c_tag,
                  "Lookup failed for Instance. Unable to get instance of sub-clientwith fdId=%lu,appid=%d",
                  static_cast<unsigned long>(v.fendralId), v.subclientId);
        return false;
    }
    // A SAP HANA context keeps no instance object: an id that could not be
    // read would leave it without its instance.
    int64_t id = 0;
    if (subclientInstance->getInstanceId(id) != 0) {
        ORA_DEBUG(event, c_tag, "Query of the instance id of [%lu:%d] failed", static_cast<unsigned long>(v.fendralId),
                  v.subclientId);
        return false;
    }
    v.instanceId = id;
    if (hana)
        return true;
    ORA_DEBUG_LVL(event, c_tag, 4, "Got instance Id = [%lu]", static_cast<unsigned long>(v.instanceId));
    return OpenInstance(run);
}

// Lookup way: the application manager gives the type, instance and on-demand flag.
bool ResolveByLookup(FactoryRun& run, unsigned long long mode)
{
    oraagent::JobWordValues& v = run.v;
    if (run.argc <= 1 || run.initType == eContextInitBasic) {
        ORA_DEBUG_LVL(run.event, c_tag, 7, "Third party job.. skipping on-demand check here");
        if (v.appType == 0)
            v.appType = c_appTypeOracleDefault;
        return true;
    }
    if ((mode & (OraBaseContext::eJmCrossCheck | OraBaseContext::eJmCloneCleanup)) && v.instanceId != 0) {
        ORA_DEBUG_LVL(run.event, c_tag, 4, "CrossCheck Got instance Id = [%lu]",
                      static_cast<unsigned long>(v.instanceId));
        return OpenInstance(run);
    }
    return ResolveFromSubclient(run);
}

// Restore-task way: the destination client and application type of the restore.
bool ReadRestoreDestination(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    EvEvent& event = run.event;
    // A value the task does not hold keeps its preset; one that could not be
    // read would pick another context or destination.
    int64_t taskValue = 0;
    if (run.rstTask->getDestClientId(taskValue) < 0) {
        ORA_DEBUG(event, c_tag, "Query of the restore task's destination client failed");
        return false;
    }
    run.dstClientId = taskValue;
    taskValue = 0;
    if (run.rstTask->getSrcAppType(taskValue) < 0) {
        ORA_DEBUG(event, c_tag, "Query of the restore task's application type failed");
        return false;
    }
    if (taskValue != 0)
        v.appType = static_cast<unsigned long>(taskValue);
    ORA_LOG(3, run.sig, "Got appTypeId [%lu] ", v.appType);
    if (v.appType != static_cast<unsigned long>(KY_APPTYPE_ORACLE_RAC))
        return true;
    ORA_DEBUG_LVL(event, c_tag, 3, "destClientId=[%ld]", static_cast<long>(run.dstClientId));
    KYClient dstClient(static_cast<unsigned long long>(run.dstClientId));
    bool isRac = true;
    // A RAC restore onto a client that is no RAC node is an Oracle restore. A
    // task without a destination client stays RAC; a named one that cannot be
    // asked must not.
    if (run.dstClientId != 0 && (dstClient.lookup() != 0 || dstClient.isRacClient(isRac) != 0)) {
        ORA_DEBUG(event, c_tag, "Query of destination client [%ld] failed", static_cast<long>(run.dstClientId));
        return false;
    }
    if (!isRac)
        v.appType = c_appTypeOracleDefault;
    return true;
}

// Table-level restore: a RAC node on the destination client makes the RAC client the control host.
bool FindRacControlHost(FactoryRun& run)
{
    int64_t srcClientId = 0;
    int64_t srcInstanceId = 0;
    if (run.rstTask->getSrcClientId(srcClientId) < 0 || run.rstTask->getSrcInstanceId(srcInstanceId) < 0) {
        ORA_DEBUG(run.event, c_tag, "Query of the restore task's source client or instance failed");
        return false;
    }
    KYClient srcClient(static_cast<unsigned long long>(srcClientId));
    bool srcIsRac = false;
    // Only a task without a source client goes on unasked; a named one that
    // cannot be asked could be the RAC control host.
    if (srcClient.isRacClient(srcIsRac) != 0) {
        ORA_LOG(-1, run.sig, "Failed to look up clientid [%ld]", static_cast<long>(srcClientId));
        if (srcClientId != 0)
            return false;
    }
    if (!srcIsRac)
        return true;
    std::vector<OracleRacInstanceInfo> nodes;
    OracleRacInstance racInstance;
    if (racInstance.getRacInstanceList(srcInstanceId, nodes) != 0) {
        ORA_LOG(-1, run.sig, "Query of the RAC nodes of srcInstanceId [%ld] failed", static_cast<long>(srcInstanceId));
        return false;
    }
    if (nodes.empty()) {
        ORA_LOG(-1, run.sig, "Failed to get RAC instance for srcInstanceId [%ld] clientid [%ld] ",
                static_cast<long>(srcInstanceId), static_cast<long>(run.dstClientId));
        return true;
    }
    for (const OracleRacInstanceInfo& node : nodes) {
        if (static_cast<long long>(node.m_clientId) == run.dstClientId) {
            ORA_LOG(0, run.sig, "Using RAC client as the controlhost for tablerestore");
            run.v.appType = static_cast<unsigned long>(KY_APPTYPE_ORACLE_RAC);
            break;
        }
    }
    return true;
}

// Restore-task way: whether the restore is a table-level one, and its control host.
bool ReadTableRestore(FactoryRun& run)
{
    uint64_t tableFlags = 0;
    if (run.rstTask->getInt64Option(taskopt::tablerestore::c_optTableRestoreFlags, tableFlags) < 0) {
        ORA_DEBUG(run.event, c_tag, "Query of restore option [%u] failed",
                  taskopt::tablerestore::c_optTableRestoreFlags);
        return false;
    }
    if (!(tableFlags & c_tableRestoreFlag)) {
        ORA_DEBUG(run.event, c_tag, " Current restore is NOT table restore");
        return true;
    }
    ORA_DEBUG(run.event, c_tag, " Current restore is table restore");
    run.v.jobMode |= OraBaseContext::eJmTableRestore;
    if (tableFlags & c_auxInstanceNamedFlag)
        return true;
    return FindRacControlHost(run);
}

// Restore-task way: the restore task gives the type, the destination and the table restore.
bool ResolveByRestoreTask(FactoryRun& run)
{
    if (run.argc <= 1) {
        ORA_DEBUG_LVL(run.event, c_tag, 8, "Third party restore job...");
        run.v.appType = c_appTypeOracleDefault;
        return true;
    }
    run.rstTask.reset(new EvRstTask(static_cast<uint64_t>(run.v.jobId), 0, nullptr, false));
    ORA_DEBUG_LVL(run.event, c_tag, 3, "restore task created");
    return ReadRestoreDestination(run) && ReadTableRestore(run);
}

// Application type: from the words, the application manager or the restore task.
bool ResolveAppType(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    const unsigned long long mode = v.jobMode;
    if (!(mode & OraBaseContext::eJmRestore) && v.subclientId <= 0 && v.appType == 0) {
        ORA_DEBUG_LVL(run.event, c_tag, 3, "AppType not received yet making it Oracle");
        v.appType = c_appTypeOracleDefault;
    }
    const bool lookupWay = (mode & (OraBaseContext::eJmBackup | OraBaseContext::eJmCrossCheck)) ||
                           (!(mode & OraBaseContext::eJmRestore) && v.appType != 0 &&
                            v.appType != static_cast<unsigned long>(KY_APPTYPE_SAP_HANA)) ||
                           v.subclientId > 0;
    if (mode & OraBaseContext::eJmAutoDiscover) {
        ORA_DEBUG_LVL(run.event, c_tag, 7, "will not try to resolve appTypeId while current value = %lu", v.appType);
        return true;
    }
    if (lookupWay)
        return ResolveByLookup(run, mode);
    return ResolveByRestoreTask(run);
}

// Create the context: the concrete context class of the application type.
void MakeContext(FactoryRun& run)
{
    oraagent::JobWordValues& v = run.v;
    OraAgentBase20::CreateContextObject(v.jobMode, run.holder, v.appType, run.dstClientId, run.onDemand,
                                        !(v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse));
    if (!run.holder)
        return;
    run.holder->AllocateOracleProp();
    run.holder->AllocateContextPrivate();
    if (v.appType == static_cast<unsigned long>(KY_APPTYPE_MYSQL))
        run.holder->SetKySessionServerMode(true);
}

// Completion: the job mode, identifiers and names of the job on the context.
void HandOverIdentifiers(FactoryRun& run)
{
    const oraagent::JobWordValues& v = run.v;
    OraBaseContext& ctx = *run.holder;
    ctx.SetJobMode(v.jobMode);
    ctx.SetAppType(static_cast<KYAppType>(v.appType));
    if (v.jobId != 0)
        ctx.SetJobId(v.jobId);
    ctx.SetEvent(&run.event);
    if (run.onDemand)
        ctx.SetOnDemand();
    if (v.fendralId != 0)
        ctx.SetFendralId(v.fendralId);
    if (v.clientId != 0)
        ctx.SetClientId(static_cast<unsigned int>(v.clientId));
    if (v.instanceId != 0)
        ctx.SetInstanceId(v.instanceId);
    if (v.subclientId != 0)
        ctx.SetSubclientId(v.subclientId);
    if (!v.clientName.empty())
        ctx.SetClientName(v.clientName);
    if (!v.vhName.empty())
        ctx.SetVHName(v.vhName);
    if (!v.vmName.empty())
        ctx.SetVMName(v.vmName);
    ORA_LOG(3, run.sig, "fdId:%lu appId:%ld", static_cast<unsigned long>(ctx.GetFendralId()), ctx.GetSubclientId());
}

// Completion: the objects, the cross-check script and the flags of the job on the context.
void HandOverObjects(FactoryRun& run)
{
    const oraagent::JobWordValues& v = run.v;
    OraBaseContext& ctx = *run.holder;
    if (v.appType == static_cast<unsigned long>(KY_APPTYPE_ORACLE) ||
        v.appType == static_cast<unsigned long>(KY_APPTYPE_ORACLE_RAC)) {
        if (run.instance)
            ctx.SetInstance(run.instance.release());
        if (run.appId)
            ctx.SetApplicationId(run.appId.release());
    }
    if (run.rstTask)
        ctx.SetRstTask(run.rstTask.release());
    if (v.racInstanceNumber != 0)
        ctx.SetRacInstanceId(v.racInstanceNumber);
    if (ctx.GetJobMode() & OraBaseContext::eJmScriptCrossCheck) {
        ctx.SetCrossCheckScriptFile(v.crossCheckScript);
        ctx.SetStreams(run.streams);
    }
    if (v.volumeRestore)
        ctx.SetBLBVolumeLevelRestore(true);
    if (v.cdmBackup)
        ctx.SetCDMBkp(true);
}

// Completion: the caller's job mode joins in and the context takes the job; false without a context.
bool CompleteContext(FactoryRun& run, unsigned long long callerMode)
{
    oraagent::JobWordValues& v = run.v;
    if (!run.holder) {
        ORA_DEBUG(run.event, c_tag, "context object not assigned.Fatal error.");
        return false;
    }
    v.jobMode |= callerMode;
    ORA_LOG(3, run.sig, "SubTaskId [%lld] mode {%llx]", v.subTaskId, v.jobMode);
    if (v.subTaskId != 0 && (v.jobMode & OraBaseContext::eJmOscDiskBackup) &&
        (v.jobMode & OraBaseContext::eJmLogsPhase) && !(v.jobMode & OraBaseContext::eJmRacNonCtrlBrowse))
        run.holder->SetSubTaskId(static_cast<unsigned long long>(v.subTaskId), run.fromSbt);
    HandOverIdentifiers(run);
    HandOverObjects(run);
    return true;
}

}  // namespace

boost::shared_ptr<OraBaseContext> OraAgentBase20::CreateContext(int argc, char** argv, unsigned long long jobMode,
                                                                const char* logName, EvEvent* event,
                                                                ContextInitType_t initType)
{
    return CreateContext(argc, argv, jobMode, logName, event, initType, nullptr, false);
}

boost::shared_ptr<OraBaseContext> OraAgentBase20::CreateContext(int argc, char** argv, unsigned long long callerMode,
                                                                const char* logName, EvEvent* event,
                                                                ContextInitType_t initType, const char* instanceName,
                                                                bool logBackup)
{
    const char* const sig = __PRETTY_FUNCTION__;
    boost::shared_ptr<OraBaseContext> none;

    std::unique_ptr<EvEvent> madeEvent;
    event = EventForContext(event, logName, madeEvent);
    if (!event)
        return none;
    ORA_DEBUG_LVL(*event, c_tag, 4, "argc = [%d]", argc);

    FactoryRun run(argc, initType, sig, *event);
    if (argc <= 1)
        run.v.jobMode = callerMode;
    else if (!oraagent::ScanJobWords(argc, argv, *event, sig, run.v))
        return none;

    FetchCachedOscScript(run, instanceName, logBackup);
    const OscOutcome osc = IsOscDiskBackup(run.v) ? ContextFromOscCache(run) : OscOutcome::eFallBack;
    if (osc == OscOutcome::eFailed)
        return none;
    if (osc == OscOutcome::eFallBack) {
        if (!ReadStoredCrossCheckScript(run) || !ResolveAppType(run))
            return none;
        MakeContext(run);
    }
    if (!CompleteContext(run, callerMode))
        return none;
    return WithOwnedEvent(run.holder, madeEvent.release());
}
