/*
 * Prepares an on-demand backup of a RAC database: it creates the job's backup task, reads the
 * content list and the scripts, sets up resource handling and loads, for each script, the node
 * list and properties of the first regular client instance with that name. In discovery mode every
 * loaded node then gets the job's stream count with priority 1 for the current phase, and
 * resources are reserved. The node lists of all loaded databases are kept together in
 * m_racInstances, while the connection texts of the properties are refilled for each database.
 */
#include "contexts/OnDemandContextRAC.h"

#include <cstring>
#include <new>
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "contexts/OnDemandSteps.h"
#include "event/EvEvent.h"
#include "jobmgr/EvBkpTask.h"

namespace {

const char* const c_unit = "OnDemandContextRAC";
using namespace taskopt::backup;
const int32_t c_msgNoBackupTask = 0x48000015;
const int32_t c_discoveryPriority = 1;

}  // namespace

OnDemandContextRAC::OnDemandContextRAC() { SetOnDemand(); }

OnDemandContextRAC::~OnDemandContextRAC()
{
    for (OraQInstanceInfo& record : m_instanceRecords)
        ReleaseOraQInstanceInfo(record);
}

TAVError OnDemandContextRAC::Initialize(ContextInitType_t initType) { return OraBaseContext::Initialize(initType); }

TAVError OnDemandContextRAC::PrepareContext()
{
    const OperationFailures op("OnDemandContextRAC::PrepareContext",
                               "virtual TAVError OnDemandContextRAC::PrepareContext()", nullptr, c_unit);
    // The nothrow new lets a failed allocation be reported as a message instead of an exception;
    // the context then owns the task through m_bkpTask.
    EvBkpTask* task = new (std::nothrow) EvBkpTask(static_cast<uint64_t>(GetJobId()), 0, nullptr);
    if (!task) {
        EvMessageContainer message;
        message.SetMessageID(c_msgNoBackupTask, true);
        return op.Message(message, "new EvBkpTask returned NULL");
    }
    m_bkpTask.reset(task);

    // The task is created before LoadInstance, which reads the stream count from it.
    TAVError err = GetODInstanceList();
    if (err.IsError())
        return TAVError(err, false);
    err = GetScriptsForODInstances();
    if (err.IsError())
        return TAVError(err, false);
    err = InitResourceUtil();
    if (err.IsError())
        return TAVError(err, false);
    err = LoadInstance();
    if (err.IsError())
        return TAVError(err, false);

    const unsigned long long mode = GetJobMode();
    // Outside discovery the nodes keep the counts and priorities loaded with them, and nothing is
    // reserved here.
    if (mode & eJmDiscover) {
        const bool dataPhase = (mode & eJmDataPhase) != 0;
        const int32_t streams = GetStreams();
        for (KyOracleRacInstance& node : m_racInstances) {
            // Loads the node's client names before the phase values are set.
            node.GetOracleInstanceInfo(false);
            if (dataPhase) {
                node.SetDataStreamNumber(streams);
                node.SetDataPriority(c_discoveryPriority);
                ORA_DEBUG_LVL(Ev(), op.Tag(), 4, "set data stream:%u priority:1 ", static_cast<unsigned>(streams));
            } else {
                node.SetLogStreamNumber(streams);
                node.SetLogPriority(c_discoveryPriority);
                ORA_DEBUG_LVL(Ev(), op.Tag(), 4, "set log stream:%u priority:1 ", static_cast<unsigned>(streams));
            }
        }
        // Reservation runs only after every node has its count and priority.
        err = ReserveResources();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

TAVError OnDemandContextRAC::GetODInstanceList()
{
    const OperationFailures op("OnDemandContextRAC::GetODInstanceList",
                               "TAVError OnDemandContextRAC::GetODInstanceList()", nullptr, c_unit);
    if (const Shown failure = ondemand::ReadContentList(GetJobId(), m_contentList); !failure.empty())
        return op.Failure(failure);
    return TAVError::Success();
}

TAVError OnDemandContextRAC::GetScriptsForODInstances()
{
    // A RAC script may start with the login it runs as; the login is not kept.
    ondemand::ReadScripts(Ev(), "OnDemandContextRAC::GetScriptsForODInstances", m_contentList, true, m_instanceScripts);
    return TAVError::Success();
}

TAVError OnDemandContextRAC::LoadInstance()
{
    const OperationFailures op("OnDemandContextRAC::LoadInstance",
                               "virtual TAVError OnDemandContextRAC::LoadInstance()", ctxfail::c_instanceProperty,
                               c_unit);

    // A count that is not set stays 0; a failed read would reserve no streams.
    int32_t streams = 0;
    // The data flag picks the data streams option; any other mode reads the log streams option.
    const bool dataPhase = (GetJobMode() & eJmDataPhase) != 0;
    // Without a task the count stays 0.
    if (m_bkpTask) {
        if (TAVError e = op.Read(m_bkpTask->getIntOption(dataPhase ? c_optStreamsData : c_optStreamsLogs, streams),
                                 ctxfail::c_backupOption, dataPhase ? "data streams" : "log streams");
            e.IsError())
            return e;
    }
    SetStreams(streams);
    ORA_DEBUG(Ev(), op.Tag(), "Streams Count =[%u]", static_cast<unsigned>(streams));

    std::vector<int64_t> ids;
    std::vector<std::string> names;
    if (const Shown failure = ondemand::ReadClientInstances(GetFendralId(), GetClientId(), GetAppType(), ids, names);
        !failure.empty())
        return op.Failure(failure);

    AllocateOracleProp();
    // Each script loads at most one instance: the first client instance with its name that is not
    // on-demand. The break then moves on to the next script.
    for (const InstScript& wanted : m_instanceScripts) {
        for (size_t i = 0; i < ids.size() && i < names.size(); ++i) {
            const int64_t id = ids[i];
            // An on-demand instance whose flag could not be read would be
            // loaded and backed up as a regular one.
            bool onDemand = false;
            // A failed read of the flag stops the load, and the records made before it stay.
            if (TAVError e = op.Read(OracleInstance(id).isOnDemand(onDemand), "isOnDemand"); e.IsError())
                return e;
            if (onDemand) {
                ORA_DEBUG(Ev(), op.Tag(), "Skipping On-Demand instance:%lu", static_cast<unsigned long>(id));
                continue;
            }
            if (names[i] != wanted.m_instanceName)
                continue;
            ORA_DEBUG(Ev(), op.Tag(), "Loading instance %s properties. Script=%s", wanted.m_instanceName,
                      wanted.m_script);
            // Replaces the connection texts and appends that database's nodes before the record
            // copies the properties.
            LoadLocalNodeOf(id);
            m_instanceRecords.push_back(
                MakeOraQInstanceInfo(*m_oraProp, GetClientHostName(), id, wanted.m_script, IsRmanNoCatalog()));
            break;
        }
    }
    // Returns success even when no script named an instance; m_instanceRecords is then empty.
    return TAVError::Success();
}

void OnDemandContextRAC::LoadLocalNodeOf(long long instanceId)
{
    // The id is set before the steps below run for this database.
    SetInstanceId(static_cast<long>(instanceId));
    // This database's own instance object, nodes and connection texts, so
    // that its record never carries another database's connection. Failures
    // are reported where they arise; the record then holds what of its own
    // connection was read.
    OracleProp_t& prop = *m_oraProp;
    // Login and password are cleared along with the other texts, so none of the previous
    // database's values survive a partial read.
    prop.m_connectUser.clear();
    prop.m_connectPassword.clear();
    for (std::string* text :
         {&prop.m_oracleHome, &prop.m_connectService, &prop.m_sid, &prop.m_oraOSUser, &prop.m_tnsAdmin})
        text->clear();
    // The old instance object is dropped before a new one is made.
    SetInstance(nullptr);
    CreateInstanceObject();
    std::vector<KyOracleRacInstance> earlier;
    // The nodes of databases loaded before are moved aside and the loaded flag is cleared, so the
    // fill works on an empty list for this id alone.
    earlier.swap(m_racInstances);
    m_instancesLoaded = false;
    FillInstanceList(static_cast<unsigned long long>(instanceId));
    SetLocalNodeOracleProp();
    // The new nodes go after the earlier ones, and the joined list is swapped back, so the list
    // holds every loaded database's nodes in load order.
    earlier.insert(earlier.end(), m_racInstances.begin(), m_racInstances.end());
    m_racInstances.swap(earlier);
}
