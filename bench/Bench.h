#pragma once

#include <functional>
#include <string>
#include <vector>

// The project's benchmark: each row measures a path of ours side by side with
// the limit it is held against, in the same run, repeated and interleaved, and
// prints the ratio beside its goal. Timing lives here, never in tests.
namespace bench {

struct Measure {
    double project = 0;  // cost of our path (per operation)
    double limit = 0;    // cost of the limit (per operation)
    std::string unit = "us";
    std::string note;  // anything a reader needs beside the numbers
};

struct Row {
    std::string name;
    double goal = 0;  // the ratio project/limit must not exceed this
    std::function<Measure()> measure;
};

void Register(Row row);
const std::vector<Row>& Rows();

// Runs `project` and `limit` `iterations` times each, alternating batches over
// `repeats` rounds; answers the median cost per operation in microseconds.
// In a slowed run each iteration runs `project` SlowedTimes() times.
Measure Interleaved(const std::function<void()>& project, const std::function<void()>& limit, int iterations,
                    int repeats = 7);
// The median time of `repeats` calls of `fn`, in microseconds.
double MedianMicros(const std::function<void()>& fn, int repeats = 7);

// True when the run was asked to be short (CI smoke run): rows scale their sizes down.
bool Quick();

// How many times a row does its own path's work where it measures it once:
// 1, or c_slowedTimes in a run asked to be slowed (--slowed). Interleaved
// runs `project` so many times per iteration; a row that measures growth
// does so at its larger size only, so that its path grows that much worse.
// A test runs rows so and expects them OVER: a goal that a path ten times
// slower still meets catches nothing.
const int c_slowedTimes = 10;
int SlowedTimes();

struct Registrar {
    explicit Registrar(Row row) { Register(std::move(row)); }
};

}  // namespace bench

#define BENCH_CONCAT2(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT2(a, b)
// BENCH_ROW("name", goal, [] { ...; return bench::Measure{...}; });
#define BENCH_ROW(name, goal, ...) \
    static ::bench::Registrar BENCH_CONCAT(benchRow_, __LINE__)(::bench::Row{name, goal, __VA_ARGS__})
