/*
 * Builds the list of RAC nodes a job works on, with stream counts and priorities, and orders it.
 * LoadInstance picks the source. Restores go through LoadRestoreInstances, which reads the node
 * list of the destination or source instance and then runs FilterUnSelectedInstances. Discovery
 * and backup go through LoadSubclientInstances, which reads per-phase stream counts and priorities
 * from the subclient's RAC properties. Other jobs use FillInstanceList. LoadInstance then runs
 * SetLocalNodeOracleProp and InitializeOneNodeRAC. m_instancesLoaded keeps a later call from
 * appending the nodes again. FilterUnSelectedInstances keeps the nodes picked by the reservation,
 * the restore's stream selection or validation, and sorts them by data or log priority.
 */
#include "contexts/RacContext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "appmgr/OracleRACDBProperty.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/PropertiesList.h"
#include "appmgr/Subclient.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "contexts/KyOracleUtil.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "oracle/OraHelpers.h"

namespace {

const char* const c_unit = "RacContextNodes";
using namespace taskopt::restore;

// One node's streams, read from the subclient's RAC property of a phase.
struct PhaseStreams {
    // The three lists are parallel: position i of streams and priorities belongs to ids[i]; the
    // shorter lists are read through At.
    std::vector<uint64_t> ids;
    std::vector<uint64_t> streams;
    std::vector<uint64_t> priorities;
};

// The most a node's signed 32-bit stream number holds.
const uint64_t c_maxNodeStreams = INT32_MAX;
// Arguments: phase name, requested count, instance id and the limit.
const char* const c_streamCountTooLarge = "Sub-client %s stream count %lu of instance %lu is more than %d";

// A number the server stores for position i, or 0 when its list is shorter.
uint64_t At(const std::vector<uint64_t>& values, size_t i) { return i < values.size() ? values[i] : 0; }

// An unsigned decimal number at `text`; false when there is none.
bool ReadUnsigned(const char*& text, uint64_t& value)
{
    // Leading blanks are skipped and a sign fails the digit test, since strtoull would otherwise
    // accept "-1" and wrap it to a huge value.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    char* end = nullptr;
    errno = 0;
    // strtoull sets errno to ERANGE when the number overflows 64 bits, which makes the read fail;
    // text is moved past the digits so the caller can check what follows.
    value = std::strtoull(text, &end, 10);
    text = end;
    return errno == 0;
}

// A restore's stream selection: "<instance id> <streams>", each word a whole
// number ("3abc" is no count of 3).
bool ParseSelection(const char* text, uint64_t& instanceId, uint64_t& streams)
{
    // Example: "2 4" gives instance 2 with 4 streams, while "2 4x", "2" and "24" fail: the two
    // words need a blank between them, and the count must end at a blank or the end.
    return ReadUnsigned(text, instanceId) && std::isspace(static_cast<unsigned char>(*text)) &&
           ReadUnsigned(text, streams) && (*text == '\0' || std::isspace(static_cast<unsigned char>(*text)));
}

}  // namespace

// Only discovery and backup jobs get a resource utility; every other job succeeds without one, and
// a later non-validate backup filter fails without it.
TAVError RacContext::InitResourceUtil()
{
    const OperationFailures op("RacContext::InitResourceUtil", "TAVError RacContext::InitResourceUtil()", nullptr,
                               c_unit);
    const unsigned long long mode = GetJobMode();
    const bool discovery = (mode & eJmDiscover) != 0;
    if (!discovery && !(mode & eJmBackup))
        return TAVError::Success();
    const bool data = (mode & eJmDataPhase) != 0;
    const bool log = (mode & eJmLogsPhase) != 0;
    const bool snapshot = (mode & eJmSnapshot) != 0;
    // With nothrow, new gives null when allocation fails, which the next line turns into a
    // failure.
    m_resourceUtil.reset(new (std::nothrow) RacResourceUtil(data, log, snapshot));
    if (!m_resourceUtil)
        return op.Failure(ORA_MAKE_STRING("Unable create resource allocation utility. Perhaps insufficient memory"));
    // A discovery run must reach the subclient's own stream counts.
    const int initialised = discovery ? m_resourceUtil->Init(GetEvent(), GetJobId(), GetJMToken(), mode,
                                                             GetVHHostName(), m_dataStreams, m_logStreams)
                                      : m_resourceUtil->Init(GetEvent(), GetJobId(), mode);
    if (initialised != 0)
        return op.Failure(ORA_MAKE_STRING("Establishing connecting with Varnhub for resource allocation failed"));
    return TAVError::Success();
}

TAVError RacContext::LoadInstance()
{
    AllocateOracleProp();
    // Archive-log mode is preset before any node is read.
    m_oraProp->m_archLogMode = true;
    const unsigned long long mode = GetJobMode();
    TAVError err;
    if (mode & eJmRestore)
        err = LoadRestoreInstances();
    else if (mode & (eJmDiscover | eJmBackup))
        err = LoadSubclientInstances();
    else
        err = FillInstanceList(static_cast<unsigned long long>(GetInstanceId()));
    if (err.IsError())
        return TAVError(err, false);
    err = SetLocalNodeOracleProp();
    if (err.IsError())
        return TAVError(err, false);
    // A database whose kind is not recorded runs as an ordinary RAC database
    // (the failure is raised, the job goes on); one whose kind could not be
    // read stops here: a RAC One Node database would be handled as another.
    bool unread = false;
    err = InitializeOneNodeRAC(&unread);
    if (unread)
        return TAVError(err, false);
    return TAVError::Success();
}

TAVError RacContext::LoadSubclientInstances()
{
    // Once the nodes are loaded they are not read again, so a second call does not append
    // duplicates; the catalog property is still read on each call outside a restore.
    if (!m_instancesLoaded) {
        TAVError err = FillSubclientInstancesAndStreams();
        if (err.IsError())
            return TAVError(err, false);
    }
    if (!(GetJobMode() & eJmRestore)) {
        TAVError err = LoadRmanCatalogProp();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

TAVError RacContext::FillSubclientInstancesAndStreams()
{
    const OperationFailures op("RacContext::FillSubclientInstancesAndStreams",
                               "TAVError RacContext::FillSubclientInstancesAndStreams()", nullptr, c_unit);
    const unsigned long long mode = GetJobMode();

    PropertiesList properties;
    // A missing subclient fails the same way as a failed property read.
    if (!m_subclient || m_subclient->getProperties(properties, nullptr) != 0)
        return op.Failure(ORA_MAKE_STRING("Error getting sub-client properties from Varnhub"));
    PhaseStreams data;
    PhaseStreams log;
    for (const auto& property : properties) {
        if (property->GetType() != KY_PROP_TYPE_ORACLE_RAC_DB)
            continue;
        const auto& rac = static_cast<const OracleRACDBProperty&>(*property);
        // Only the phases in the job mode are read; a job with neither phase bit gets no nodes
        // from the loop below.
        if ((mode & eJmDataPhase) && rac.GetName() == KY_ORACLE_RAC_DATA_PROPERTIES)
            rac.GetValue(data.ids, data.streams, data.priorities);
        if ((mode & eJmLogsPhase) && rac.GetName() == KY_ORACLE_RAC_LOG_PROPERTIES)
            rac.GetValue(log.ids, log.streams, log.priorities);
    }

    std::vector<OracleRacInstanceInfo> listed;
    if (OracleRacInstance().getRacInstanceList(GetInstanceId(), listed, nullptr) != 0)
        return op.Failure(ORA_MAKE_STRING("Error getting RAC node list from instance properties"));

    // The data pass runs first, then the log pass. A node named in both phases is appended once
    // and gets both stream numbers. An id missing from the instance's node list is skipped without
    // error.
    for (const bool logPhase : {false, true}) {
        const PhaseStreams& phase = logPhase ? log : data;
        for (size_t i = 0; i < phase.ids.size(); ++i) {
            const uint64_t id = phase.ids[i];
            if (!AlreadyInList(id)) {
                for (const OracleRacInstanceInfo& info : listed)
                    if (info.m_instanceId == id)
                        m_racInstances.push_back(KyOracleRacInstance(info));
            }
            // Example: ids {5, 7} with streams {2} gives node 5 two streams and node 7 none, since
            // At returns 0 past the end.
            const uint64_t streams = At(phase.streams, i);
            // A priority only orders the nodes; it is taken as the server's
            // signed 32-bit value.
            const int32_t priority = static_cast<int32_t>(At(phase.priorities, i));
            for (KyOracleRacInstance& node : m_racInstances) {
                if (node.GetOracleInstanceInfo(false).m_instanceId != id)
                    continue;
                // A larger count would wrap in the cast: to a negative
                // count, to none or to a few.
                if (streams > c_maxNodeStreams)
                    return op.Failure(
                        ORA_MAKE_STRING(c_streamCountTooLarge, logPhase ? "log" : "data", streams, id, INT32_MAX));
                if (logPhase) {
                    node.SetLogStreamNumber(static_cast<int32_t>(streams));
                    node.SetLogPriority(priority);
                } else {
                    node.SetDataStreamNumber(static_cast<int32_t>(streams));
                    node.SetDataPriority(priority);
                }
            }
        }
    }
    // Set only after every node got its counts; a failure above leaves it false, so a later call
    // reads the properties again.
    m_instancesLoaded = true;
    return TAVError::Success();
}

// Linear search by instance id over the loaded nodes.
bool RacContext::AlreadyInList(unsigned long long instanceId)
{
    for (KyOracleRacInstance& node : m_racInstances)
        if (node.GetOracleInstanceInfo(false).m_instanceId == instanceId)
            return true;
    return false;
}

TAVError RacContext::LoadRestoreInstances()
{
    if (!m_instancesLoaded) {
        // A table-level restore runs on the source database's nodes.
        const long instanceId = (GetJobMode() & eJmTableRestore) ? GetInstanceId() : m_dstInstanceId;
        TAVError err = FillInstanceList(static_cast<unsigned long long>(instanceId));
        if (err.IsError())
            return TAVError(err, false);
    }
    // Filtering and the catalog read run on every call, even when the list was loaded earlier.
    TAVError err = FilterUnSelectedInstances();
    if (err.IsError())
        return TAVError(err, false);
    err = LoadRmanCatalogProp();
    if (err.IsError())
        return TAVError(err, false);
    return TAVError::Success();
}

// Three cases. A status job for one SID keeps the first node with that instance name on the local
// client. A local-only job keeps the first node of the local client. Every other job keeps all
// listed nodes. For example, a status job for "orcl2" with nodes orcl1 and orcl2 on this client
// keeps only orcl2.
TAVError RacContext::FillInstanceList(unsigned long long instanceId)
{
    const OperationFailures op("RacContext::FillInstanceList",
                               "TAVError RacContext::FillInstanceList(unsigned long long)", nullptr, c_unit);
    const unsigned long long mode = GetJobMode();

    std::vector<OracleRacInstanceInfo> listed;
    if (OracleRacInstance().getRacInstanceList(static_cast<long long>(instanceId), listed, nullptr) != 0)
        return op.Failure(ORA_MAKE_STRING("Error getting RAC node list from Instance properties"));
    // The SID comes from properties set earlier; it is empty when none are allocated yet.
    const std::string sid = m_oraProp ? m_oraProp->m_sid : std::string();
    const bool statusOfOneSid = (mode & eJmDbStatus) && !sid.empty();
    // These jobs run on the local node alone.
    const bool localOnly =
        IsPDBClone() || (mode & eJmTableRestore) || (IsOnDemand() && (mode & (eJmDiscover | eJmBackup)));
    // Only those two choose nodes by the local client; without its id they
    // would choose none, or another host's.
    uint64_t localClientId = 0;
    // Other jobs use every node, so they go on when the client id cannot be read.
    if (getCurrentClientId(localClientId) != 0 && (statusOfOneSid || localOnly))
        return op.Unread("client", "local client id");
    for (const OracleRacInstanceInfo& info : listed) {
        if (statusOfOneSid) {
            if (info.m_instanceName == sid && info.m_clientId == localClientId) {
                m_racInstances.push_back(KyOracleRacInstance(info));
                break;
            }
            continue;
        }
        if (localOnly && info.m_clientId != localClientId)
            continue;
        m_racInstances.push_back(KyOracleRacInstance(info));
        if (localOnly)
            break;
    }
    // Cross-check jobs also read the RMAN catalog property here.
    if (mode & eJmCrossCheck) {
        TAVError err = LoadRmanCatalogProp();
        if (err.IsError())
            return TAVError(err, false);
    }
    m_instancesLoaded = true;
    return TAVError::Success();
}

// Gathers the ids and stream counts of the selected nodes into parallel vectors. It then removes
// the other nodes, or, when validating a backup, marks the subclient's streams as allocated
// instead. Last, it sorts what remains by priority.
TAVError RacContext::FilterUnSelectedInstances()
{
    const OperationFailures op("RacContext::FilterUnSelectedInstances",
                               "TAVError RacContext::FilterUnSelectedInstances()", ctxfail::c_restoreOption, c_unit);
    const unsigned long long mode = GetJobMode();
    const bool backup = (mode & eJmBackup) != 0;
    const bool dataPhase = (mode & eJmDataPhase) != 0;
    const bool controlRestore = (mode & eJmCtrlRestorePhase) != 0;
    const bool dataRestore = (mode & eJmDataRestorePhase) != 0;
    std::vector<uint64_t> ids;
    std::vector<uint64_t> streams;
    EvMessageContainer message;
    KyOracleUtil util(GetEvent());

    if (backup) {
        if (mode & eJmPreview) {
            for (KyOracleRacInstance& node : m_racInstances) {
                ids.push_back(node.GetOracleInstanceInfo(false).m_instanceId);
                streams.push_back(
                    static_cast<uint64_t>(dataPhase ? node.GetDataStreamNumber() : node.GetLogStreamNumber()));
            }
        }
        if (!m_validate) {
            // OSC disk backups keep each node with its log stream count rather than asking the
            // server for a reservation.
            if (GetOSCDiskBackup()) {
                for (KyOracleRacInstance& node : m_racInstances) {
                    ids.push_back(node.GetOracleInstanceInfo(false).m_instanceId);
                    streams.push_back(static_cast<uint64_t>(node.GetLogStreamNumber()));
                }
            } else {
                const bool preview = false;
                // A missing resource utility fails the same way as a failed reservation load.
                if (!m_resourceUtil || m_resourceUtil->LoadReservation(ids, streams, message, preview) != 0)
                    return op.Message(message, "LoadReservation for RAC failed");
            }
        }
    } else if (mode & eJmRestore) {
        EvRstTask* task = GetRstTask();
        // Priorities follow the order of the selection paths. With paths "4 2" then "3 1", node 4
        // gets priority 1 and node 3 gets 2. Unparsable paths and zero counts are skipped. An id
        // not in the list still enters ids but gets no priority and does not advance the counter.
        int32_t priority = 1;
        for (const char* path = task ? task->getFirstPath(RP_STREAMS) : nullptr; path; path = task->getNextPath()) {
            uint64_t instanceId = 0;
            uint64_t count = 0;
            if (!ParseSelection(path, instanceId, count) || count == 0)
                continue;
            ids.push_back(instanceId);
            streams.push_back(count);
            // Used at once: the node list does not change during this walk.
            KyOracleRacInstance* node = nullptr;
            if (!GetKyOracleInstance(instanceId, &node))
                continue;
            if (controlRestore || dataRestore)
                node->SetDataPriority(priority);
            else
                node->SetLogPriority(priority);
            ++priority;
            // A control-file restore stops after the first selection that names a listed node.
            if (controlRestore)
                break;
        }
    }

    // Validation marks the subclient's streams as allocated and removes no node.
    if (backup && m_validate) {
        if (util.SetSubClientInstanceStreamsAsAllocated(m_racInstances, dataPhase) != 0)
            return op.Failure(ORA_MAKE_STRING("Error identifying RAC nodes/streams selected for restore"));
    } else {
        // When the script-restore option is read as true, no node is removed.
        bool scriptNamesNodes = false;
        // A failed read would remove the nodes an RMAN script restore names.
        if ((mode & eJmRestore) && GetRstTask()) {
            if (TAVError e = op.Read(GetRstTask()->getBoolOption(c_optScriptRestoreKeepsNodes, scriptNamesNodes),
                                     "script restore keeps nodes");
                e.IsError())
                return e;
        }
        const bool ignoreMissing = (mode & eJmTableRestore) || IsPDBClone();
        if (!scriptNamesNodes && util.RemoveUnAllocatedInstances(m_racInstances, ids, streams, ignoreMissing) != 0)
            return op.Failure(
                ORA_MAKE_STRING("Error identifying RAC nodes/streams selected for restore, could not remove unselected "
                                "instances"));
    }

    // Discovery keeps the list order. Data, control and data-restore phases sort by data priority,
    // and every other job sorts by log priority.
    if (!(mode & eJmDiscover)) {
        if (dataPhase || controlRestore || dataRestore)
            std::sort(m_racInstances.begin(), m_racInstances.end(), KyOracleRacInstance::CompareDataPriority());
        else
            std::sort(m_racInstances.begin(), m_racInstances.end(), KyOracleRacInstance::CompareLogPriority());
    }
    return TAVError::Success();
}

// Browsing lists the fixed RAC object types.
std::string RacContext::GetObjectListToBrowse() { return c_racObjectTypes; }
