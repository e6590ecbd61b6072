/*
 * Maps RAC node statuses to and from their names through one table, tells which statuses count as
 * open or mounted, applies a stream grant to a node vector and edits the virtual-machine option of
 * an option line. Applying a grant first sets the granted counts on matching nodes, then falls
 * back to a default when nothing matched, and last removes the nodes left with no streams. An
 * early -1 leaves the vector with whatever counts were already set. The name edits check the name
 * with VMNameFits before they touch the line.
 */
#include "contexts/KyOracleUtil.h"

#include <algorithm>
#include <cstdint>

#include "common/ArgumentLine.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "contexts/RacOptionLine.h"
#include "event/EvEvent.h"

namespace {

// Both lookups scan this table in order and stop at the first match, so a status or name listed
// twice resolves to its first entry.
const struct {
    OracleRACInstaneStatus status;
    const char* name;
} c_statusNames[] = {
    {eRacInstUnknown, "UNKNOWN"},
    {eRacInstShutdown, "SHUTDOWN"},
    {eRacInstStarted, "STARTED"},
    {eRacInstMounted, "MOUNTED"},
    {eRacInstReadOnly, "READ ONLY"},
    {eRacInstReadWrite, "READ WRITE"},
    {eRacInstReadOnlyWithApply, "READ ONLY WITH APPLY"},
};

const char* const c_vmOption = " -vm ";
// Streams given to the first node when the grant names none of the nodes.
const int32_t c_defaultLocalStreams = 2;
// A node's allocated streams are a signed 32-bit count.
const uint64_t c_maxNodeStreams = INT32_MAX;

// The name stands unquoted in the line: one that is no plain word would split
// into further options when the node's agent reads the line.
bool VMNameFits(const std::string& vmName, EvEvent& ev, const char* tag)
{
    // A failing name is logged under the caller's tag, and the caller then returns the line
    // untouched.
    if (ArgumentLine::IsPlainWord(vmName))
        return true;
    ORA_ERROR(ev, tag,
              "Virtual machine name [%s] is empty or holds a blank, a quote, a backslash or a control character; the "
              "option line stays as it is",
              vmName);
    return false;
}

}  // namespace

// Matching is exact, so "read write" or "READ WRITE " give UNKNOWN.
OracleRACInstaneStatus KyOracleUtil::GetStatusInt(const std::string& name) const
{
    for (const auto& entry : c_statusNames)
        if (name == entry.name)
            return entry.status;
    return eRacInstUnknown;
}

std::string KyOracleUtil::GetStatusString(OracleRACInstaneStatus status) const
{
    for (const auto& entry : c_statusNames)
        if (status == entry.status)
            return entry.name;
    return "UNKNOWN";
}

bool KyOracleUtil::IsInstanceOpen(OracleRACInstaneStatus status) const
{
    // Only the three opened states count; MOUNTED and STARTED do not.
    return status == eRacInstReadOnly || status == eRacInstReadWrite || status == eRacInstReadOnlyWithApply;
}

bool KyOracleUtil::IsInstanceMounted(OracleRACInstaneStatus status) const { return status == eRacInstMounted; }

bool KyOracleUtil::CanInstanceBackup(OracleRACInstaneStatus status) const { return RacNodeCanServe(status); }

int KyOracleUtil::RemoveUnAllocatedInstances(std::vector<KyOracleRacInstance>& nodes,
                                             const std::vector<uint64_t>& instanceIds,
                                             const std::vector<uint64_t>& streams)
{
    return RemoveUnAllocatedInstances(nodes, instanceIds, streams, false);
}

int KyOracleUtil::RemoveUnAllocatedInstances(std::vector<KyOracleRacInstance>& nodes,
                                             const std::vector<uint64_t>& instanceIds,
                                             const std::vector<uint64_t>& streams, bool ignoreMissing)
{
    const OperationFailures op("KyOracleUtil::RemoveUnAllocatedInstances",
                               "int KyOracleUtil::RemoveUnAllocatedInstances(std::vector<KyOracleRacInstance>&, const "
                               "std::vector<long unsigned int>&, const std::vector<long unsigned int>&, bool)");
    EvEvent& ev = racutil::Ev(m_event);
    bool found = false;
    for (size_t i = 0; i < instanceIds.size(); ++i) {
        // Without ignoreMissing the flag is reset for each id and must be set by that id. With
        // ignoreMissing it stays set once any id matched, so the test after the loop asks whether
        // any id matched at all.
        if (!ignoreMissing)
            found = false;
        // A grant shorter than its id list grants nothing to the ids without a count.
        const uint64_t granted = i < streams.size() ? streams[i] : 0;
        // Every node that carries the id gets the count, so duplicate node records are all set.
        // Nodes that no id names keep the count they already had.
        for (KyOracleRacInstance& node : nodes) {
            if (node.GetOracleInstanceInfo(false).m_instanceId != instanceIds[i])
                continue;
            found = true;
            // A larger count would wrap in the cast: to a negative count, to
            // none (and the node would be removed) or to a few.
            if (granted > c_maxNodeStreams) {
                ORA_DEBUG(ev, op.Tag(), "Stream count: %lu for instance: %lu is more than %d", granted, instanceIds[i],
                          INT32_MAX);
                return -1;
            }
            ORA_DEBUG(ev, op.Tag(), "Setting allocated stream: %lu for instance: %lu", granted, instanceIds[i]);
            node.SetAllocatedStream(static_cast<int32_t>(granted));
        }
        if (!ignoreMissing && !found) {
            ORA_DEBUG(ev, op.Tag(), "Inst id=%lu is not found the list", instanceIds[i]);
            return -1;
        }
    }
    // Reached with found false when the id list is empty, or with ignoreMissing when no id named a
    // node. Example: ids {5, 9}, streams {3}, nodes 5 and 7, ignoreMissing set: node 5 gets 3, id
    // 9 matches nothing, found stays true and node 7 keeps its old count.
    if (!found) {
        if (nodes.empty()) {
            ORA_LOG(0, op.Signature(), "Could not find any local instances, failing the job");
            return -1;
        }
        ORA_DEBUG(ev, op.Tag(), " Local Inst id not found the list defaulting to 2 streams");
        // The first node gets 2 even if it already had a count; the other nodes keep theirs.
        nodes.front().SetAllocatedStream(c_defaultLocalStreams);
    }
    // std::remove_if keeps the remaining nodes in their order.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), IsAllocatedStreamZero), nodes.end());
    return 0;
}

int KyOracleUtil::SetSubClientInstanceStreamsAsAllocated(std::vector<KyOracleRacInstance>& nodes, bool dataPhase)
{
    for (KyOracleRacInstance& node : nodes) {
        // Loads the node's client names before the count is set.
        node.GetOracleInstanceInfo(false);
        node.SetAllocatedStream(dataPhase ? node.GetDataStreamNumber() : node.GetLogStreamNumber());
    }
    return 0;
}

std::string KyOracleUtil::ReplaceVMName(std::string line, std::string vmName)
{
    if (!VMNameFits(vmName, racutil::Ev(m_event), "KyOracleUtil::ReplaceVMName"))
        return line;
    racutil::OptionValue old;
    // For example, "-x -vm old -y" with the name "new" becomes "-x -vm new -y".
    if (!racutil::FindOptionValue(line, c_vmOption, old))
        return line;
    // Whatever follows the old name (further options) stays.
    return line.substr(0, old.valuePos) + vmName + line.substr(old.valueEnd);
}

std::string KyOracleUtil::AddVMName(std::string line, std::string vmName)
{
    if (!VMNameFits(vmName, racutil::Ev(m_event), "KyOracleUtil::AddVMName"))
        return line;
    // No existing option is looked for, so a line that already has one gets a second.
    return line + c_vmOption + vmName;
}
