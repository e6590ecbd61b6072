#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/Simulation.h"

// How one run of a swept flow ended.
struct SweepOutcome {
    bool failed = false;
    // On success: what the flow produced (fields, bits, records, as text); a
    // faulted run that succeeds is compared with the unfaulted run's.
    std::string state;
    // A failure that told nobody why (no pending reason, no event): the job
    // manager sees a job end without a reason.
    bool silent = false;

    static SweepOutcome Failure(std::string why = "") { return {true, std::move(why), false}; }
    static SweepOutcome SilentFailure(std::string why = "") { return {true, std::move(why), true}; }
    static SweepOutcome Success(std::string state) { return {false, std::move(state), false}; }
};

// Makes each platform call of a flow fail in turn.
//
// The flow runs once unfaulted, recording its calls; then once per recorded
// call and occurrence, in a child process of its own, with that one call
// failing. Each faulted run must end in a failure, or in a success the test
// lists here with its reason; a crash, a hang, a leak (under the sanitizers),
// an unlisted success or an unlisted silent failure fails the test, naming
// the call and occurrence.
//
//     FaultSweep sweep([&] { /* records, files */ }, [&] { return RunTheFlow(); });
//     sweep.Tolerate(call::EvEvent::MajorEvent, "raising an event answers nothing");
//     sweep.Run();
//
// Before every run the simulation is reset and `prepare` rebuilds what the
// flow starts from (simulated records, registry values, files); the flow
// itself returns SweepOutcome::Failure or ::Success with its state. Calls that
// `prepare` makes are not swept.
class FaultSweep {
public:
    using Prepare = std::function<void()>;
    using Flow = std::function<SweepOutcome()>;

    FaultSweep(Prepare prepare, Flow flow);

    // A faulted run of the call may succeed with the unfaulted run's state:
    // the library absorbs the failure and nothing is lost. nth 0: every occurrence.
    FaultSweep& Tolerate(const sim::CallName& call, const std::string& reason, int nth = 0);
    // Reports to the job manager that it answers with nothing the library can
    // look at: a refusal of any of them cannot be seen, so each is tolerated.
    FaultSweep& TolerateUnanswered(std::initializer_list<sim::CallName> calls);
    // A faulted run of the call may succeed with a different state, where the
    // failure is meant to leave a default in place (the reason says which).
    FaultSweep& TolerateLoss(const sim::CallName& call, const std::string& reason, int nth = 0);
    // A known defect under repair elsewhere: the faulted run still succeeds
    // with data missing. Once it no longer does, the sweep says so, so the
    // entry is removed.
    FaultSweep& Known(const sim::CallName& call, const std::string& reason, int nth = 0);
    // A faulted run of the call may fail silently: where the failure leaves
    // no way to tell the job manager (the reason says why).
    FaultSweep& TolerateSilent(const sim::CallName& call, const std::string& reason, int nth = 0);

    // Each faulted run's time limit; a run still going after it has hung.
    FaultSweep& Limit(std::chrono::milliseconds limit);

    // Sweeps; every violation is a test failure. Answers the faulted runs made.
    size_t Run();

private:
    enum class Allowance { Absorbed, Loss, Known, Silent };
    struct Entry {
        Allowance allowance;
        std::string reason;
        bool used = false;
    };
    struct Verdict {
        bool ran = false;  // ended with an outcome (no crash, hang or leak)
        SweepOutcome outcome;
        std::string problem;
    };

    Entry* Find(const std::string& call, size_t nth, bool silent);
    FaultSweep& Add(const sim::CallName& call, int nth, Allowance allowance, const std::string& reason);
    Verdict RunFaulted(const sim::CallName& call, size_t nth);
    void Judge(const sim::CallName& call, size_t nth, const Verdict& verdict, const std::string& baseline);

    Prepare m_prepare;
    Flow m_flow;
    std::chrono::milliseconds m_limit{60000};
    // By call name, then occurrence (0: every occurrence).
    std::map<std::string, std::map<size_t, Entry>> m_allowed;
    // Silent failures allowed, kept the same way.
    std::map<std::string, std::map<size_t, Entry>> m_silent;
};
