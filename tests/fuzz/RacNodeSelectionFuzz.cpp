// A RAC restore's node selection: the restore task's stream entries
// ("<instance id> <streams>"), as RacContext::FilterUnSelectedInstances reads
// them, applied to the database's nodes. The input's first line holds
// options ('c' the control-file phase, 'd' the data phase, else the logs; 't'
// a table-level restore, which runs on this host's node alone; 's' the task's
// RMAN script names the nodes itself; a digit 1 to 9 the number of nodes,
// 3 when none); every further line is one entry, as the task carries it (up
// to a NUL; each number a whole word). Whatever the entries hold, the
// selection fails exactly when a node cannot hold a count, an entry names no
// node (but in a table-level restore) or nothing is left to restore on;
// otherwise the nodes left are exactly those selected, each with its last
// count (this host's node with 2 streams when no entry names one), in the
// order of their selection.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/TaskOptionIds.h"
#include "contexts/RacContext.h"
#include "contexts/RacUtil.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"

namespace {

const size_t c_maxInput = 8192;
const size_t c_maxLines = 65;
const int64_t c_jobId = 4321;
const int64_t c_racInstanceId = 100;
const uint64_t c_racClientId = 10;
const uint64_t c_firstNodeId = 101;
const uint64_t c_firstNodeClient = 11;
const size_t c_defaultNodes = 3;
const int32_t c_localDefaultStreams = 2;
const uint64_t c_mostNodeStreams = INT32_MAX;
const int c_decimal = 10;
const char* const c_localClient = "node1";
const char* const c_failure =
    "Error identifying RAC nodes/streams selected for restore, could not remove unselected instances.";

using fuzz::Check;

struct Options {
    bool control = false;
    bool data = false;
    bool table = false;
    bool scriptNamesNodes = false;
    size_t nodes = c_defaultNodes;
};

struct Node {
    uint64_t id;
    int32_t priority;
    int32_t allocated;
};

bool IsSpace(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }

// A decimal number that a 64-bit count holds, after blanks; false for none.
bool Number(const char*& at, uint64_t& value)
{
    while (IsSpace(*at))
        ++at;
    if (*at < '0' || *at > '9')
        return false;
    value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const uint64_t digit = static_cast<uint64_t>(*at - '0');
        if (value > (UINT64_MAX - digit) / c_decimal)
            return false;
        value = value * c_decimal + digit;
    }
    return true;
}

bool Entry(const std::string& line, uint64_t& id, uint64_t& count)
{
    const char* at = line.c_str();
    return Number(at, id) && IsSpace(*at) && Number(at, count) && (*at == '\0' || IsSpace(*at));
}

// What the selection leaves; false when it fails.
bool Expected(const Options& o, const std::vector<std::string>& lines, std::vector<Node>& nodes)
{
    nodes.clear();
    for (size_t i = 0; i < (o.table ? 1 : o.nodes); ++i)
        nodes.push_back(Node{c_firstNodeId + i, 0, 0});
    std::vector<uint64_t> ids;
    std::vector<uint64_t> counts;
    int32_t priority = 1;
    for (const std::string& line : lines) {
        uint64_t id = 0;
        uint64_t count = 0;
        if (!Entry(line, id, count) || count == 0)
            continue;
        ids.push_back(id);
        counts.push_back(count);
        Node* node = nullptr;
        for (Node& candidate : nodes)
            if (!node && candidate.id == id)
                node = &candidate;
        if (!node)
            continue;
        node->priority = priority++;
        if (o.control)
            break;
    }
    if (o.scriptNamesNodes)
        return true;
    bool found = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!o.table)
            found = false;
        for (Node& node : nodes) {
            if (node.id != ids[i])
                continue;
            found = true;
            if (counts[i] > c_mostNodeStreams)
                return false;
            node.allocated = static_cast<int32_t>(counts[i]);
        }
        if (!o.table && !found)
            return false;
    }
    if (!found) {
        if (nodes.empty())
            return false;
        nodes.front().allocated = c_localDefaultStreams;
    }
    std::vector<Node> left;
    for (const Node& node : nodes)
        if (node.allocated != 0)
            left.push_back(node);
    nodes = left;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::UseOwnRegistry();
        return RegistryStore::Write("Base", "sClientName", c_localClient);
    });
    if (size > c_maxInput)
        return 0;
    std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    Options o;
    if (!lines.empty()) {
        for (const char c : lines.front()) {
            o.control = o.control || c == 'c';
            o.data = o.data || c == 'd';
            o.table = o.table || c == 't';
            o.scriptNamesNodes = o.scriptNamesNodes || c == 's';
            if (c >= '1' && c <= '9')
                o.nodes = static_cast<size_t>(c - '0');
        }
        lines.erase(lines.begin());
    }
    // The task holds each entry as a C text.
    for (std::string& line : lines)
        line = line.c_str();

    fuzz::ResetSimulation();
    sim::SimInstance& database =
        sim::AppMgr().AddInstance(c_racInstanceId, c_racClientId, KY_APPTYPE_ORACLE_RAC, "ORCL");
    for (size_t i = 0; i < o.nodes; ++i) {
        const std::string name = "node" + std::to_string(i + 1);
        sim::AppMgr().AddClient(c_firstNodeClient + i, name, name + ".example.com");
        OracleRacInstanceInfo info;
        info.m_instanceId = c_firstNodeId + i;
        info.m_clientId = c_firstNodeClient + i;
        info.m_status = eRacInstReadWrite;
        info.m_instanceName = "ORCL" + std::to_string(i + 1);
        database.AddRacNode(info);
    }
    for (const std::string& line : lines)
        sim::JobManager().AddPath(c_jobId, RP_STREAMS, line);
    sim::JobManager().SetBoolOption(c_jobId, taskopt::restore::c_optScriptRestoreKeepsNodes, o.scriptNamesNodes);

    unsigned long long mode = OraBaseContext::eJmRestore;
    if (o.control)
        mode |= OraBaseContext::eJmCtrlRestorePhase;
    if (o.data)
        mode |= OraBaseContext::eJmDataRestorePhase;
    if (o.table)
        mode |= OraBaseContext::eJmTableRestore;
    EvEvent event;
    RacContext context;
    context.SetEvent(&event);
    context.AllocateContextPrivate();
    context.SetJobId(c_jobId);
    context.SetAppType(KY_APPTYPE_ORACLE_RAC);
    context.SetJobMode(mode);
    context.SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    Check(!context.FillInstanceList(c_racInstanceId).IsError());
    const size_t listed = context.GetRacInstances().size();
    Check(listed == (o.table ? 1 : o.nodes));

    std::vector<Node> expected;
    const bool selects = Expected(o, lines, expected);
    const TAVError err = context.FilterUnSelectedInstances();
    Check(err.IsError() == !selects);
    if (!selects) {
        Check(err.GetErrorStr() == c_failure);
        Check(context.GetRacInstances().size() == listed);
        return 0;
    }

    // The same nodes, each once, ordered by the priority of its phase.
    const bool dataPriority = o.control || o.data;
    std::vector<KyOracleRacInstance> left = context.GetRacInstances();
    Check(left.size() == expected.size());
    int32_t previous = INT32_MIN;
    for (KyOracleRacInstance& node : left) {
        const uint64_t id = node.GetOracleInstanceInfo(true).m_instanceId;
        const int32_t priority = dataPriority ? node.GetDataPriority() : node.GetLogPriority();
        Check(priority >= previous);
        previous = priority;
        size_t matches = 0;
        for (const Node& e : expected)
            if (e.id == id && e.priority == priority && e.allocated == node.GetAllocatedStream())
                ++matches;
        Check(matches == 1);
    }
    return 0;
}
