/*
 * Keeps a table of benchmark rows registered through Register, times each row with the steady
 * clock, and reports how the row's measured cost compares with the cost of its limit. Interleaved
 * runs the project code and its limit in alternation over several repeats and keeps the median
 * per-call microseconds of each side, so a single slow pass weighs little. MedianMicros does the
 * same for one function called once per repeat. main reads the options into the flags behind Quick
 * and SlowedTimes, runs the rows whose name holds the given fragment, prints one line per row with
 * its ratio against the row's goal, and with --strict exits 1 when any row is over.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Bench.h"
#include "common/ShownText.h"

namespace bench {
namespace {

std::vector<Row>& Table()
{
    // A function-local static is built on its first call, so rows registered from static
    // initialisers in other files find the table ready whatever order those files are initialised
    // in.
    static std::vector<Row> rows;
    return rows;
}

bool g_quick = false;
bool g_slowed = false;

// Takes the values by copy so that sorting leaves the caller's vector alone; an empty vector gives
// 0. An even count averages the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, mid is 2,
// and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Times the whole loop once and divides by the count to give microseconds per call, so iterations
// must be above zero.
double MicrosOf(const std::function<void()>& fn, int iterations)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        fn();
    const auto spent = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(spent).count() / iterations;
}

}  // namespace

void Register(Row row) { Table().push_back(std::move(row)); }
const std::vector<Row>& Rows() { return Table(); }
bool Quick() { return g_quick; }
// With --slowed, each project call is made c_slowedTimes times in a row, so the project side reads
// that many times dearer than it is.
int SlowedTimes() { return g_slowed ? c_slowedTimes : 1; }

Measure Interleaved(const std::function<void()>& project, const std::function<void()>& limit, int iterations,
                    int repeats)
{
    const int times = SlowedTimes();
    const std::function<void()> slowed = [&project, times] {
        for (int i = 0; i < times; ++i)
            project();
    };
    // The wrapping lambda is used only when there is something to repeat, so an ordinary run times
    // project with no extra call layer.
    const std::function<void()>& measured = times > 1 ? slowed : project;
    std::vector<double> ours, theirs;
    for (int r = 0; r < repeats; ++r) {
        // Alternate which side goes first so that warm-up favours neither.
        if (r % 2) {
            theirs.push_back(MicrosOf(limit, iterations));
            ours.push_back(MicrosOf(measured, iterations));
        } else {
            ours.push_back(MicrosOf(measured, iterations));
            theirs.push_back(MicrosOf(limit, iterations));
        }
    }
    Measure m;
    m.project = Median(ours);
    m.limit = Median(theirs);
    return m;
}

// Each repeat times a single call, which suits work too long to loop over, such as starting a
// process.
double MedianMicros(const std::function<void()>& fn, int repeats)
{
    std::vector<double> runs;
    for (int r = 0; r < repeats; ++r)
        runs.push_back(MicrosOf(fn, 1));
    return Median(runs);
}

}  // namespace bench

namespace {

// The exit code when the command line cannot be used.
const int c_exitRefused = 2;

void Usage(FILE* out, const char* program)
{
    std::fprintf(out, "usage: %s [--quick] [--strict] [--slowed] [row-name-fragment]\n",
                 ShownText::Of(program).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string filter;
    bool filterGiven = false;
    bool strict = false;
    // Any argument starting with '-' that is not a known option is refused, and at most one other
    // argument is taken as the fragment.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            bench::g_quick = true;
        } else if (arg == "--strict") {
            strict = true;
        } else if (arg == "--slowed") {
            bench::g_slowed = true;
        } else if (arg == "--help") {
            Usage(stdout, argv[0]);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            // A mistyped option would otherwise run no row and pass.
            std::fprintf(stderr, "%s: unknown option %s\n", ShownText::Of(argv[0]).c_str(), ShownText::Of(arg).c_str());
            Usage(stderr, argv[0]);
            return c_exitRefused;
        } else if (filterGiven) {
            std::fprintf(stderr, "%s: one row-name fragment at most, not also %s\n", ShownText::Of(argv[0]).c_str(),
                         ShownText::Of(arg).c_str());
            Usage(stderr, argv[0]);
            return c_exitRefused;
        } else {
            filter = arg;
            filterGiven = true;
        }
    }
    // With no fragment, find of an empty string returns 0 for every name, so this refuses only an
    // empty table or a fragment that no row name holds.
    const bool matches = std::any_of(bench::Rows().begin(), bench::Rows().end(),
                                     [&](const bench::Row& row) { return row.name.find(filter) != std::string::npos; });
    if (!matches) {
        std::fprintf(stderr, "%s: no row's name holds %s\n", ShownText::Of(argv[0]).c_str(),
                     ShownText::Of(filter).c_str());
        return c_exitRefused;
    }
    int run = 0, within = 0;
    for (const auto& row : bench::Rows()) {
        // An empty filter runs every row.
        if (!filter.empty() && row.name.find(filter) == std::string::npos)
            continue;
        const bench::Measure m = row.measure();
        // A limit of zero or less gives ratio 0 and always counts as over. For example, project
        // 3.0 against limit 2.0 gives ratio 1.5, which is within a goal of 2.0.
        const double ratio = m.limit > 0 ? m.project / m.limit : 0;
        const bool ok = m.limit > 0 && ratio <= row.goal;
        ++run;
        within += ok ? 1 : 0;
        std::printf("%-58s project %12.3f %s  limit %12.3f %s  ratio %8.2f  goal <= %-6g %s%s%s\n", row.name.c_str(),
                    m.project, m.unit.c_str(), m.limit, m.unit.c_str(), ratio, row.goal, ok ? "ok" : "OVER",
                    m.note.empty() ? "" : "  ", m.note.c_str());
        // Each row's line is flushed as soon as it is written, because a row can take long and
        // output would otherwise wait in the buffer.
        std::fflush(stdout);
    }
    std::printf("summary: %d rows, %d within goal, %d over\n", run, within, run - within);
    // Without --strict the exit code is 0 even when rows are over their goal.
    return strict && within != run ? 1 : 0;
}
