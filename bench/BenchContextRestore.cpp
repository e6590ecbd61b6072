#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "appmgr/OracleInstance.h"
#include "bench/Bench.h"
#include "common/ArchDataTypes.h"
#include "common/TaskOptionIds.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "sim/SimAppManager.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimIndex.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "tests/context/RestoreTestSupport.h"

// Restore preparation over long lists: snapshot detection, list ordering,
// table browse and tablespace dependencies, each at n and 10n entries. Their
// cost must grow no worse than n log n: the 10n/n ratio of the whole run
// stays near 10 (the goal allows 12).
namespace {

using ctxtest::c_instanceId;
using ctxtest::c_jobId;
// The fastest of several runs: the machine's other work only ever adds time.
const int c_repeats = 5;
// Rows whose large run takes seconds repeat less.
const int c_slowRepeats = 3;
const double c_goal = 12;

const unsigned long long c_restore = OraBaseContext::eJmRestore;
const unsigned long long c_dataRestorePhase = OraBaseContext::eJmDataRestorePhase;
const unsigned long long c_tableRestore = OraBaseContext::eJmTableRestore;
const int32_t c_blockLevelCopy = archtype::c_flagBlockLevelCopy;

using namespace taskopt::snapshot;
using namespace taskopt::restore;
using namespace taskopt::tablerestore;

const uint64_t c_moverClientId = 9;
const char* const c_moverHost = "qh1*qh1.example.com*7010*7012";

// A private registry for the run: no fixed system path is read.
class PrivateRegistry {
public:
    PrivateRegistry()
    {
        char pattern[] = "/tmp/orabench.XXXXXX";
        if (const char* dir = mkdtemp(pattern))
            m_dir = dir;
        setenv("ORA_REGISTRY_ROOT", (m_dir + "/Registry").c_str(), 1);
    }
    ~PrivateRegistry()
    {
        unsetenv("ORA_REGISTRY_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::string m_dir;
};

struct Job {
    EvEvent event;
    RestoreContext context;
};

std::unique_ptr<Job> RestoreJob(unsigned long long mode)
{
    std::unique_ptr<Job> job(new Job());
    ctxtest::DescribeRestore(job->context, job->event, mode);
    return job;
}

void SourceRecords()
{
    ctxtest::AddServerRecords();
    sim::AppMgr().FindInstance(c_instanceId)->Set("oracleVersion", "19.0.0.0").Set("oracleSid", "ORCL");
    sim::AppMgr().AddClient(c_moverClientId, "qh1", "qh1.example.com");
}

sim::SimArchiveFile& File(int64_t id, int64_t job, int32_t type, int64_t time)
{
    return ctxtest::AddSourceFile(id, job, type, time);
}

// Evicts what setting up left in the caches, so that n and 10n entries both
// start cold.
void EvictCaches()
{
    static std::vector<char> sweep(64u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
}

// Microseconds of `run` over fresh servers that `setup` fills for n entries;
// of `times` such runs, each over servers of its own, where a slowed run
// does the larger size's work so many times.
double MicrosAt(size_t n, const std::function<std::unique_ptr<Job>(size_t)>& setup,
                const std::function<void(Job&)>& run, int repeats, int times = 1)
{
    std::vector<double> runs;
    for (int r = 0; r < repeats; ++r) {
        double spent = 0;
        for (int t = 0; t < times; ++t) {
            sim::Simulation::Get().Reset();
            std::unique_ptr<Job> job = setup(n);
            EvictCaches();
            const auto start = std::chrono::steady_clock::now();
            run(*job);
            spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        runs.push_back(spent);
    }
    sim::Simulation::Get().Reset();
    return *std::min_element(runs.begin(), runs.end());
}

// A quick run measures at a tenth of the entries.
bench::Measure Scaling(const std::function<std::unique_ptr<Job>(size_t)>& setup, const std::function<void(Job&)>& run,
                       int repeats = c_repeats)
{
    PrivateRegistry registry;
    // Calls and log lines are counted, not kept: memory stays flat however long the lists.
    sim::Simulation::Get().SetLogLimit(0);
    const size_t small = bench::Quick() ? 1000 : 10000;
    const size_t large = small * 10;
    bench::Measure m;
    m.limit = MicrosAt(small, setup, run, repeats);
    m.project = MicrosAt(large, setup, run, repeats, bench::SlowedTimes());
    char note[160];
    std::snprintf(note, sizeof note, "per entry %.3f us at %zu, %.3f us at %zu (project: %zu, limit: %zu entries)",
                  m.limit / static_cast<double>(small), small, m.project / static_cast<double>(large), large, large,
                  small);
    m.note = note;
    sim::Simulation::Get().SetLogLimit(sim::Simulation::c_defaultLogLimit);
    return m;
}

// n data files of n jobs, the decisive snapshot the oldest, and n snapshot
// logs of n further jobs after it.
std::unique_ptr<Job> SnapshotServer(size_t n)
{
    SourceRecords();
    const int64_t count = static_cast<int64_t>(n);
    for (int64_t i = 1; i <= count; ++i) {
        sim::SimArchiveFile& f = File(i, i, archtype::c_data, 1000 + i);
        f.flags = c_blockLevelCopy;
        f.snapData = i == 1 ? 1 : 0;
    }
    File(count + 1, 1, archtype::c_snapMetadata, 1001).snapData = 1;
    for (int64_t i = 1; i <= count; ++i)
        File(2 * count + i, count + i, archtype::c_logs, 1000 + count + i).snapData = 1;
    sim::JobManager().SetOption(c_jobId, c_optRestorePointKind, 1);
    sim::JobManager().SetOption(c_jobId, c_optRestorePointTime, std::to_string(3000 + 2 * count));
    sim::JobManager().SetOption(c_jobId, c_optRestoreData, 1);
    return RestoreJob(c_restore | c_dataRestorePhase);
}

BENCH_ROW("context restore: snapshot detection", c_goal, [] {
    return Scaling(SnapshotServer, [](Job& job) {
        const TAVError err = job.context.CheckForSnapRestore();
        if (err.IsError() || job.context.GetSnapshotKind() != OraBaseContext::c_snapKindItself)
            std::fprintf(stderr, "snapshot detection did not find its snapshot: %s\n", err.GetErrorStr().c_str());
    });
});

GetArchFileListByTimeRet_t g_unordered;

// n archive files of jobs in no order, several files to a job.
std::unique_ptr<Job> OrderingList(size_t n)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> job(1, static_cast<int32_t>(n / 4 + 1));
    g_unordered.m_files.assign(n, ArchFileListByTimeElement_t());
    for (size_t i = 0; i < n; ++i) {
        g_unordered.m_files[i].m_archFileId = static_cast<int32_t>(i);
        g_unordered.m_files[i].m_jobId = job(random);
        g_unordered.m_files[i].m_name = "arch_" + std::to_string(i);
    }
    return RestoreJob(c_restore | c_dataRestorePhase);
}

// One pass that moves each entry of the list once into a new list: the
// least any ordering of it costs, growing with the list's memory. The new
// list's memory is taken and touched beforehand, untimed, so that the pass
// is its moves, not the system's first touch of fresh pages.
std::vector<ArchFileListByTimeElement_t> g_moved;

std::unique_ptr<Job> MoveSetup(size_t n)
{
    std::unique_ptr<Job> job = OrderingList(n);
    g_moved.clear();
    g_moved.resize(n);
    g_moved.clear();
    return job;
}

void MoveEachOnce(Job&)
{
    for (ArchFileListByTimeElement_t& entry : g_unordered.m_files)
        g_moved.push_back(std::move(entry));
}

// The sizes are 10,000 and 100,000 entries (a list of 1000 stays in a
// core's own caches), so n log n alone grows 12.5 times here, above the
// rows' goal of 12, and only the smaller list fits the processor's caches.
// So this row holds the ordering's growth against that of one pass moving
// each entry once, measured in the same rounds, which reads the list from
// memory at both sizes: the log n adds 1.25 between these sizes, and how
// much the sort's own passes gain from the caches at the smaller size
// depends on the machine's caches, which only ever adds. The row is there
// to catch an ordering that grows worse than n log n, not to measure
// caches: a quadratic one grows 100 times while the pass grows about 10,
// and reads about 10, where n log n orderings have read from 1.3 to 2.2 on
// machines of different kinds. The goal sits between the two, about a
// factor of two from each (their geometric middle is 4.7), so that it holds
// on machines with other caches and still fails a quadratic ordering. Grouping the files by
// job and moving each once grew more (faster on these lists, but twice
// slower on snapshot detection's 10,000 jobs of one file each), and moving
// each in place is slower than the sort here, so the sort stays.
const double c_orderingGoal = 5;

BENCH_ROW("context restore: archive-file list ordering", c_orderingGoal, [] {
    PrivateRegistry registry;
    sim::Simulation::Get().SetLogLimit(0);
    // The full sizes even in a quick run: a list of 1000 would fit a core's
    // own caches, and the row would measure the caches' sizes, not the
    // growth of the work.
    const size_t small = 10000;
    const size_t large = small * 10;
    const auto order = [](Job& job) { job.context.ReverseAFileListByJob(g_unordered); };
    // Each round measures both at both sizes, alternating which goes first;
    // the fastest of the rounds counts, as the machine's other work only adds.
    double orderSmall = 0, orderLarge = 0, passSmall = 0, passLarge = 0;
    for (int r = 0; r < c_repeats; ++r) {
        const bool passFirst = r % 2 != 0;
        const auto fastest = [r](double& kept, double now) { kept = r == 0 ? now : std::min(kept, now); };
        if (passFirst) {
            fastest(passSmall, MicrosAt(small, MoveSetup, MoveEachOnce, 1));
            fastest(passLarge, MicrosAt(large, MoveSetup, MoveEachOnce, 1));
        }
        fastest(orderSmall, MicrosAt(small, OrderingList, order, 1));
        fastest(orderLarge, MicrosAt(large, OrderingList, order, 1, bench::SlowedTimes()));
        if (!passFirst) {
            fastest(passSmall, MicrosAt(small, MoveSetup, MoveEachOnce, 1));
            fastest(passLarge, MicrosAt(large, MoveSetup, MoveEachOnce, 1));
        }
    }
    bench::Measure m;
    m.unit = "x";
    m.project = orderLarge / orderSmall;
    m.limit = passLarge / passSmall;
    char note[200];
    std::snprintf(note, sizeof note,
                  "growth from %zu to %zu entries (project: the ordering, %.3f us per entry at %zu; limit: one pass "
                  "moving each entry once, %.3f us per entry at %zu)",
                  small, large, orderLarge / static_cast<double>(large), large, passLarge / static_cast<double>(large),
                  large);
    m.note = note;
    sim::Simulation::Get().SetLogLimit(sim::Simulation::c_defaultLogLimit);
    return m;
});

// n selected tables of 100 users, each answered by the index with its tablespace.
std::unique_ptr<Job> TableBrowseServer(size_t n)
{
    SourceRecords();
    sim::Index().AddServer(c_moverClientId, c_moverHost, 2);
    for (size_t i = 0; i < n; ++i) {
        const std::string table = "/ORCL/U" + std::to_string(i % 100) + "/T" + std::to_string(i);
        sim::JobManager().AddPath(c_jobId, RP_SOURCE, table);
        sim::Index().AddPath("/TblView" + table + "/TS" + std::to_string(i % 1000));
    }
    sim::JobManager().AddPath(c_jobId, RP_FILTER, "/ORCL/U0/T0");
    // An index server has its paths indexed before it is asked: the simulated
    // one indexes them on its first query, which is done here, untimed.
    sim::Index().Match({});
    sim::JobManager().SetOption(c_jobId, c_optMoverClient, std::to_string(c_moverClientId));
    std::unique_ptr<Job> job = RestoreJob(c_restore | c_dataRestorePhase | c_tableRestore);
    job->context.SetInstance(new OracleInstance(c_instanceId));
    job->context.SetTableRestoreOptions(new TableRestoreOptions());
    return job;
}

BENCH_ROW("context restore: table browse", c_goal, [] {
    return Scaling(
        TableBrowseServer,
        [](Job& job) {
            const TAVError err = job.context.GetBrowsePath();
            if (err.IsError() || job.context.GetTableRestoreOptions()->m_tables.size() != 100)
                std::fprintf(stderr, "table browse failed: %s\n", err.GetErrorStr().c_str());
        },
        c_slowRepeats);
});

// n dependencies between n/2 tablespaces, answered in batches of 1000.
std::unique_ptr<Job> DependencyServer(size_t n)
{
    SourceRecords();
    sim::Index().AddServer(c_moverClientId, c_moverHost, 1).SetBatch(1000);
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> name(0, n / 2);
    for (size_t i = 0; i < n; ++i)
        sim::Index().AddPath("/+TblSpaceDep+/ORCL/TS" + std::to_string(name(random)) + "/TS" +
                             std::to_string(name(random)));
    sim::Index().AddPath("/TblView/ORCL/SCOTT/EMP/USERS");
    sim::JobManager().AddPath(c_jobId, RP_SOURCE, "/ORCL/SCOTT/EMP");
    std::unique_ptr<Job> job = RestoreJob(c_restore | c_dataRestorePhase | c_tableRestore);
    job->context.SetInstance(new OracleInstance(c_instanceId));
    job->context.SetTableRestoreOptions(new TableRestoreOptions());
    return job;
}

BENCH_ROW("context restore: tablespace dependencies", c_goal, [] {
    return Scaling(DependencyServer, [](Job& job) {
        std::string host = c_moverHost;
        const unsigned int lastSubclientId = 0;
        const TAVError err = job.context.FetchInfoFromIndexQuery(host, lastSubclientId);
        if (err.IsError())
            std::fprintf(stderr, "dependency query failed: %s\n", err.GetErrorStr().c_str());
    });
});

}  // namespace
