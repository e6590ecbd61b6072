#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "appmgr/KYAppType.h"
#include "tools/demo/DemoServerCalls.h"

class OraBaseContext;

// The job's report on the demo's screen: what the job is, each step with the
// calls it made, and the notes of what the scenario lacks for it.
namespace demoagent {

// The scenario file the job runs on, for the notes of what it lacks.
extern std::string g_scenarioFile;

// The job mode's bits a reader cares about, by name, after its number.
std::string JobModeText(unsigned long long mode);
// The application type's name, or "?" for one the demo does not name.
const char* AppTypeName(KYAppType type);
// The context's class, as its source names it.
std::string ClassName(const OraBaseContext& context);

// An agent keeps its first error in the shown form it was recorded in:
// showing it again would escape its own escapes.
std::string KeptFirstError(const char* kept, const char* none);

// The client host a job uses, and where it comes from: a job that runs on
// its own client (a backup of the newer agent) takes this machine's name, one
// that names the client (a restore, the older agent) the host the Varnhub
// server records for it. The demo's client is this machine under another
// name, so the two differ.
std::string HostText(const std::string& host);

// A statement or request the scenario has no answer for fails with the
// simulated server's ORA-00942; the user did not cause that database error,
// so the screen and the debug log say which answer to add, and where.
void PrintUnanswered();

// Every job's start-up reads the Varnhub server's name from the client's
// registry; without it the start-up fails with the core's own text, which
// names no key, so the screen and the debug log say which one is missing.
void PrintMissingServerName();

// The options of the job's task that the scenario gives and the job never
// read: the server takes any option, and one the agent does not read for
// this job changes nothing, which the user would not see otherwise.
void PrintUnreadOptions(uint64_t jobId, const ServerCalls& calls);

// One step of the job: its name, whether it worked, and the calls it made.
// A step whose failure the agent did not record as its first error shows
// the error the step answered (`answered`, shown), when it answered one.
template <class Agent>
bool Step(const char* name, bool ok, ServerCalls& calls, const Agent& agent, const std::string& answered = "")
{
    std::cout << "  " << name << ": " << (ok ? "ok" : "FAILED") << "\n";
    const std::vector<std::string> made = calls.Take();
    PrintCalls(made);
    PrintPendingReasons(calls, made);
    PrintUnanswered();
    if (!ok)
        std::cout << "    error: "
                  << KeptFirstError(agent.m_firstErr, answered.empty() ? "(no first error recorded)" : answered.c_str())
                  << "\n";
    return ok;
}

}  // namespace demoagent
