#pragma once

#include <cstdint>
#include <string>

class EvEvent;

// Start-up steps that both agent classes take alike: the debug switch and the
// debugger's wait, the argument log, the progress-throttling values and the
// lookup of a client's network host name. `serverView` picks the server-side
// view of the configuration (the older server-side agent reads it).
class AgentStartup {
public:
    // The switch from the named value ("Y" or "y" on, another value off), or
    // the executable's default when the value is missing.
    static bool DebugSwitch(const char* valueName, bool defaultDebug, bool serverView, const char* section);
    // Sleeps the given time, or with 0 while "OraAgentBaseWait" is set.
    static void DebugWait(uint32_t milliseconds, bool serverView);
    // One line per argument; the value after "-jt", the job-manager token, is
    // a secret and shows as "***".
    static void LogArguments(EvEvent& log, const char* tag, int argc, char** argv);
    // Byte threshold of restore progress: "sBYTESDIFFMBS" megabytes, 500 when
    // missing or below 0 (logged).
    static long long TotalBytesDiff(bool serverView);
    // Seconds between progress updates: "ORA_SECONDS_TO_WAIT", or the default
    // of a command-line run (120) or any other (30) when the value is missing
    // or below 0 (logged).
    static int SecondsToWait(bool serverView, bool commandLineRun);

    struct ClientHost {
        bool found;     // the application manager knows the client
        bool hostRead;  // its host name was read (it may still be empty)
        std::string host;
    };
    // The client's network host name from the application manager.
    static ClientHost LookUp(const std::string& clientName);
    // The same for the source client of a command-line run; one that is not
    // the local client is worth a line in the process log.
    static ClientHost LookUpSourceClient(const char* signature, const std::string& clientName);
};
