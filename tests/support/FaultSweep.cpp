/*
 * Fails each platform call of a flow in turn and judges how the flow copes. Run calls the flow
 * once unfaulted and takes the simulation's call counts before and after it, so that only the
 * flow's own occurrences are swept. For each occurrence, RunFaulted forks a child that resets,
 * reruns prepare, arms that one fault and runs the flow, passing its outcome back as text through
 * Encode and Decode. Judge holds each outcome against the baseline and the allowance tables,
 * marking entries used, and Run ends by reporting entries for reached calls that no run needed.
 */
#include "tests/support/FaultSweep.h"

#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

#if defined(__SANITIZE_ADDRESS__)
// Leak checks are made only in AddressSanitizer builds, whose runtime provides the LeakSanitizer
// interface included below.
#define ORA_SWEEP_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORA_SWEEP_LEAK_CHECK 1
#endif
#endif
#ifdef ORA_SWEEP_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// An exit code of the child's own, apart from 0, ChildProcess::c_unfiredFaultExit (124) and
// c_exceptionExit (125), so RunFaulted can tell a leak from the other endings.
const int c_leakExit = 3;
const char c_failed = 'F';
const char c_failedSilently = 'Q';
const char c_succeeded = 'S';

// "<F|Q|S> <state size>\n<state>": the child's outcome, ahead of anything the
// child process helper appends.
std::string Encode(const SweepOutcome& outcome)
{
    // A success is S whatever silent says, and a failure is Q when silent and F otherwise;
    // Success("ab") encodes as "S 2\nab".
    const char verdict = !outcome.failed ? c_succeeded : outcome.silent ? c_failedSilently : c_failed;
    return std::string(1, verdict) + " " + std::to_string(outcome.state.size()) + "\n" + outcome.state;
}

bool Decode(const std::string& text, SweepOutcome& outcome)
{
    std::istringstream in(text);
    char verdict = 0;
    size_t size = 0;
    // A header that does not read as a known letter, a size and a newline makes the text unusable,
    // as does a state shorter than its size; text after the state is ignored.
    if (!(in >> verdict >> size) || in.get() != '\n' ||
        (verdict != c_failed && verdict != c_failedSilently && verdict != c_succeeded))
        return false;
    // Tracing "S 2\nab": after the newline tellg is 4, and the 2 bytes from there give the state
    // "ab".
    const auto start = static_cast<size_t>(in.tellg());
    if (text.size() - start < size)
        return false;
    outcome.failed = verdict != c_succeeded;
    outcome.silent = verdict == c_failedSilently;
    outcome.state = text.substr(start, size);
    return true;
}

std::string Where(const sim::CallName& call, size_t nth)
{
    return std::string(call.c_str()) + " failing at call " + std::to_string(nth);
}

}  // namespace

FaultSweep::FaultSweep(Prepare prepare, Flow flow) : m_prepare(std::move(prepare)), m_flow(std::move(flow)) {}

FaultSweep& FaultSweep::Add(const sim::CallName& call, int nth, Allowance allowance, const std::string& reason)
{
    // Silent allowances are kept apart because Judge looks them up only for silent failures;
    // adding the same call and occurrence again replaces the entry and clears its used mark.
    auto& table = allowance == Allowance::Silent ? m_silent : m_allowed;
    table[call.str()][static_cast<size_t>(nth)] = Entry{allowance, reason, false};
    return *this;
}

FaultSweep& FaultSweep::Tolerate(const sim::CallName& call, const std::string& reason, int nth)
{
    return Add(call, nth, Allowance::Absorbed, reason);
}

FaultSweep& FaultSweep::TolerateUnanswered(std::initializer_list<sim::CallName> calls)
{
    for (const sim::CallName& call : calls)
        Tolerate(call, "the job manager gives this report no answer; its refusal cannot be seen");
    return *this;
}

FaultSweep& FaultSweep::TolerateLoss(const sim::CallName& call, const std::string& reason, int nth)
{
    return Add(call, nth, Allowance::Loss, reason);
}

FaultSweep& FaultSweep::Known(const sim::CallName& call, const std::string& reason, int nth)
{
    return Add(call, nth, Allowance::Known, reason);
}

FaultSweep& FaultSweep::TolerateSilent(const sim::CallName& call, const std::string& reason, int nth)
{
    return Add(call, nth, Allowance::Silent, reason);
}

FaultSweep& FaultSweep::Limit(std::chrono::milliseconds limit)
{
    m_limit = limit;
    return *this;
}

FaultSweep::Entry* FaultSweep::Find(const std::string& call, size_t nth, bool silent)
{
    auto& table = silent ? m_silent : m_allowed;
    auto byCall = table.find(call);
    if (byCall == table.end())
        return nullptr;
    // The exact occurrence wins over the every-occurrence key 0: with entries at 0 and 3,
    // occurrence 3 gets its own entry and occurrence 2 gets the key 0 one.
    for (const size_t key : {nth, size_t(0)}) {
        auto entry = byCall->second.find(key);
        if (entry != byCall->second.end())
            return &entry->second;
    }
    return nullptr;
}

FaultSweep::Verdict FaultSweep::RunFaulted(const sim::CallName& call, size_t nth)
{
    const ChildResult result = RunInChild(
        [&](ChildChannel& out) {
            sim::Simulation& sim = sim::Simulation::Get();
            sim.Reset();
            m_prepare();
            sim.Fail(call, static_cast<int>(nth));
            out.Say(Encode(m_flow()));
#ifdef ORA_SWEEP_LEAK_CHECK
            // The outcome was already said before this check, so a leaking run's output still
            // shows with its problem; only the exit code marks the leak.
            if (__lsan_do_recoverable_leak_check() != 0)
                return c_leakExit;
#endif
            return 0;
        },
        m_limit);
    Verdict verdict;
    // A timed-out child was killed, so it also did not exit, and a leak or an unfired fault exits
    // with a code of its own; that is why these are tested before the catch-all.
    if (result.timedOut)
        verdict.problem = "hung (still running after its time limit)";
    else if (!result.exited)
        verdict.problem = "crashed with signal " + std::to_string(result.signal);
    else if (result.exitCode == c_leakExit)
        verdict.problem = "leaked memory (see the leak report above)";
    else if (result.exitCode == ChildProcess::c_unfiredFaultExit)
        verdict.problem = "the fault did not fire: the flow is not the same from run to run";
    else if (result.exitCode != 0 || !Decode(result.output, verdict.outcome))
        verdict.problem = "ended without an outcome (exit " + std::to_string(result.exitCode) + ")";
    else
        verdict.ran = true;
    if (!verdict.ran && !result.output.empty())
        verdict.problem += "; it said: " + result.output;
    return verdict;
}

void FaultSweep::Judge(const sim::CallName& call, size_t nth, const Verdict& verdict, const std::string& baseline)
{
    // A run without an outcome always fails the test, and a failure that told a reason always
    // passes. A silent failure needs a silent allowance, and a success needs an entry in the other
    // table.
    if (!verdict.ran) {
        ADD_FAILURE() << Where(call, nth) << ": " << verdict.problem;
        return;
    }
    if (verdict.outcome.failed) {
        if (!verdict.outcome.silent)
            return;
        Entry* silent = Find(call.str(), nth, true);
        if (silent)
            silent->used = true;
        else
            ADD_FAILURE() << Where(call, nth) << ": the flow failed without a pending reason or an event ("
                          << verdict.outcome.state << ")";
        return;
    }
    const bool same = verdict.outcome.state == baseline;
    Entry* entry = Find(call.str(), nth, false);
    if (!entry) {
        if (same)
            ADD_FAILURE() << Where(call, nth) << ": the flow succeeded as if nothing had failed";
        else
            ADD_FAILURE() << Where(call, nth)
                          << ": the flow succeeded with data missing or changed\n  unfaulted: " << baseline
                          << "\n  faulted:   " << verdict.outcome.state;
        return;
    }
    // Only an Absorbed entry insists on the unfaulted state; Loss and Known entries accept a
    // changed one.
    if (entry->allowance == Allowance::Absorbed && !same) {
        ADD_FAILURE() << Where(call, nth) << ": tolerated (" << entry->reason
                      << "), but the flow's result changed\n  unfaulted: " << baseline
                      << "\n  faulted:   " << verdict.outcome.state;
        return;
    }
    entry->used = true;
}

size_t FaultSweep::Run()
{
    sim::Simulation& sim = sim::Simulation::Get();
    sim.Reset();
    m_prepare();
    // The counts taken before the flow hold what prepare called, so those occurrences stay out of
    // the sweep.
    const auto before = sim.CallCounts();
    const SweepOutcome baseline = m_flow();
    const auto after = sim.CallCounts();
    if (baseline.failed) {
        ADD_FAILURE() << "the unfaulted flow fails: " << baseline.state;
        return 0;
    }
    // What the unfaulted flow took for the whole process (a named lock) is
    // this process's, which a forked child neither takes nor gives back:
    // the children start from the flow's state made anew, as they make it.
    sim.Reset();
    m_prepare();

    size_t runs = 0;
    std::map<std::string, std::pair<size_t, size_t>> swept;  // call: first and last occurrence
    // For each call name, occurrences before+1 through after are swept. If prepare made 2 calls of
    // a name and the flow made 3 more, the counts go from 2 to 5, occurrences 3 to 5 each get a
    // faulted run, and runs grows by 3.
    for (const auto& counted : after) {
        size_t first = 1;
        for (const auto& earlier : before)
            if (earlier.first.str() == counted.first.str())
                first = earlier.second + 1;
        if (first <= counted.second)
            swept[counted.first.str()] = {first, counted.second};
        for (size_t nth = first; nth <= counted.second; ++nth, ++runs)
            Judge(counted.first, nth, RunFaulted(counted.first, nth), baseline.state);
    }
    sim.Reset();

    // An allowance for a call this flow does not make may serve another flow;
    // one for a call it makes that never needed it is out of date.
    std::vector<std::pair<std::string, const std::map<size_t, Entry>*>> tables;
    for (const auto* table : {&m_allowed, &m_silent})
        for (const auto& byCall : *table)
            tables.emplace_back(byCall.first, &byCall.second);
    for (const auto& byCall : tables) {
        const auto range = swept.find(byCall.first);
        for (const auto& byNth : *byCall.second) {
            const Entry& entry = byNth.second;
            // An every-occurrence entry counts as reached when its call was swept at all, and a
            // numbered one when its number lies in the swept range; with a range of 3 to 5, an
            // entry for occurrence 2 is skipped.
            const bool reached =
                range != swept.end() &&
                (byNth.first == 0 || (byNth.first >= range->second.first && byNth.first <= range->second.second));
            if (entry.used || !reached)
                continue;
            const std::string which = byCall.first + (byNth.first ? " at call " + std::to_string(byNth.first) : "");
            // A known defect mended elsewhere is news, not a failure of this test.
            if (entry.allowance == Allowance::Known)
                std::cout << "[ sweep    ] known case no longer occurs, remove it: " << which << " (" << entry.reason
                          << ")" << std::endl;
            else
                ADD_FAILURE() << "tolerated, but no faulted run needed it: " << which << " (" << entry.reason << ")";
        }
    }
    if (runs == 0)
        ADD_FAILURE() << "the flow made no platform call to fail";
    return runs;
}
