/*
 * Prepares an on-demand Oracle backup in four steps, and a failing step stops the preparation: the
 * stream count, the job's content list, the script for each named instance and the properties of
 * each instance that a script names. Every matching client instance that is not itself on-demand
 * adds one flat record built from the loaded properties, and the destructor releases those
 * records. The stream count for either phase comes from the scheduler's task options.
 */
#include "contexts/OnDemandContext.h"

#include <cstring>
#include <memory>

#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/ContextNumbers.h"
#include "context/OperationFailures.h"
#include "contexts/OnDemandSteps.h"
#include "event/EvEvent.h"
#include "scheduler/SchedularInterfaceNet.h"

namespace {

const char* const c_unit = "OnDemandContext";

const size_t c_optionBufferSize = 1024;
const char* const c_streamsWhenUnread = "1";

}  // namespace

OnDemandContext::OnDemandContext() { SetOnDemand(); }

OnDemandContext::~OnDemandContext()
{
    for (OraQInstanceInfo& record : m_instanceRecords)
        ReleaseOraQInstanceInfo(record);
}

TAVError OnDemandContext::Initialize(ContextInitType_t initType) { return OraBaseContext::Initialize(initType); }

TAVError OnDemandContext::PrepareContext()
{
    // The backup streams are read before any content is read.
    TAVError err = GetBackupStreams();
    if (err.IsError())
        return TAVError(err, false);
    err = GetODInstanceList();
    if (err.IsError())
        return TAVError(err, false);
    err = GetScriptsForODInstances();
    if (err.IsError())
        return TAVError(err, false);
    return TAVError(LoadPropertiesForODInstances(), false);
}

TAVError OnDemandContext::GetODInstanceList()
{
    const OperationFailures op("OnDemandContext::GetODInstanceList", "TAVError OnDemandContext::GetODInstanceList()",
                               nullptr, c_unit);
    if (const Shown failure = ondemand::ReadContentList(GetJobId(), m_contentList); !failure.empty())
        return op.Failure(failure);
    return TAVError::Success();
}

TAVError OnDemandContext::GetScriptsForODInstances()
{
    // Scripts are read without a leading login. The reader's result is not checked, so this step
    // always succeeds.
    ondemand::ReadScripts(Ev(), "OnDemandContext::GetScriptsForODInstances", m_contentList, false, m_instanceScripts);
    return TAVError::Success();
}

TAVError OnDemandContext::LoadPropertiesForODInstances()
{
    const OperationFailures op("OnDemandContext::LoadPropertiesForODInstances",
                               "TAVError OnDemandContext::LoadPropertiesForODInstances()", ctxfail::c_instanceProperty,
                               c_unit);

    std::vector<int64_t> ids;
    std::vector<std::string> names;
    if (const Shown failure = ondemand::ReadClientInstances(GetFendralId(), GetClientId(), GetAppType(), ids, names);
        !failure.empty())
        return op.Failure(failure);

    AllocateOracleProp();
    // The properties the context keeps: those of the first entry that loaded
    // an instance (the last instance of that entry).
    std::unique_ptr<OracleProp_t> kept;
    size_t keptEntry = 0;
    // Each script entry is checked against every client instance, so a name held by several ids
    // yields one record per id.
    for (size_t entry = 0; entry < m_instanceScripts.size(); ++entry) {
        const InstScript& wanted = m_instanceScripts[entry];
        for (size_t i = 0; i < ids.size() && i < names.size(); ++i) {
            const int64_t id = ids[i];
            // An on-demand instance whose flag could not be read would be
            // loaded and backed up as a regular one.
            bool onDemand = false;
            // A failed read of the flag stops the whole load.
            if (TAVError e = op.Read(OracleInstance(id).isOnDemand(onDemand), "isOnDemand"); e.IsError())
                return e;
            if (onDemand) {
                ORA_DEBUG(Ev(), op.Tag(), "Skipping On-Demand instanec:%lu", static_cast<unsigned long>(id));
                continue;
            }
            if (names[i] != wanted.m_instanceName)
                continue;
            ORA_DEBUG(Ev(), op.Tag(), "Loading instance %s properties. Script=%s", wanted.m_instanceName,
                      wanted.m_script);
            TAVError err = LoadInstanceProp(static_cast<unsigned long long>(id));
            if (err.IsError()) {
                ORA_DEBUG(Ev(), op.Tag(), "Loading properties for instance %s with id %ld failed",
                          wanted.m_instanceName, static_cast<long>(id));
                return TAVError(err, false);
            }
            m_instanceRecords.push_back(
                MakeOraQInstanceInfo(*m_oraProp, GetClientHostName(), id, wanted.m_script, IsRmanNoCatalog()));
            // Only the first entry that loaded any instance updates the kept copy. Within that
            // entry each later instance replaces the copy, and later entries never touch it.
            if (!kept || keptEntry == entry) {
                kept.reset(new OracleProp_t(*m_oraProp));
                keptEntry = entry;
            }
            // Cleared so that the next instance starts from empty properties rather than this
            // one's.
            m_oraProp->Reset();
        }
    }
    // No record means no script named a usable instance. Otherwise kept was set together with the
    // first record, and its copy becomes the context's properties.
    if (m_instanceRecords.empty())
        return op.Failure(ORA_MAKE_STRING("No RMAN script specified for On-Demand sub-client"));
    *m_oraProp = *kept;
    return TAVError::Success();
}

TAVError OnDemandContext::GetODStreamNum(int& streams)
{
    streams = 0;
    char buffer[c_optionBufferSize];
    // Zeroed so that the buffer stays terminated after strncpy, which writes at most 1023 bytes
    // and leaves the last byte at zero.
    std::memset(buffer, 0, sizeof(buffer));
    const unsigned long long mode = GetJobMode();
    // Outside a backup no option is read and the buffer stays as zeroed.
    if (mode & eJmBackup) {
        // The data flag wins over the logs flag; with neither flag set, the default option is
        // read.
        int option = c_optStreamsDefault;
        if (mode & eJmDataPhase)
            option = c_optStreamsData;
        else if (mode & eJmLogsPhase)
            option = c_optStreamsLogs;
        SchedularInterfaceNet scheduler;
        // A nonzero answer means the option was not read, and one stream is used.
        if (scheduler.GetTaskOptionString(GetJobId(), option, buffer, sizeof(buffer)) != 0)
            std::strncpy(buffer, c_streamsWhenUnread, sizeof(buffer) - 1);
    }
    streams = ctxnum::AtoI(buffer);
    return TAVError::Success();
}

// Both phases share one reader, and the job mode picks the option.
TAVError OnDemandContext::GetTotalDataStreams(int& streams) { return GetODStreamNum(streams); }

TAVError OnDemandContext::GetTotalLogStreams(int& streams) { return GetODStreamNum(streams); }
