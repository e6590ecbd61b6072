#pragma once

#include <string>

class EvEvent;

// The context factory's reading of the job words: what the words and options
// of an agent's command line say about the job, before the application type is
// resolved and the context is made.
namespace oraagent {

struct JobWordValues {
    unsigned long long jobMode = 0;
    long long jobId = 0;
    long long fendralId = 0;
    int subclientId = 0;
    unsigned long appType = 0;
    long long instanceId = 0;
    long long clientId = 0;
    std::string clientName;
    std::string vhName;
    std::string vmName;
    int racInstanceNumber = 0;
    std::string crossCheckScript;
    long long subTaskId = 0;
    long long startTime = 0;
    bool volumeRestore = false;
    bool cdmBackup = false;
    bool vhOffline = false;
    bool forceDiskBackup = false;
};

// Reads every word from word 0 on into `values` (whose job mode starts at 0).
// False when the words ask for no context: help, a value missing at the end,
// an invalid "-a". Log lines go to `event` and, with `signature`, to the
// process-wide log writer.
bool ScanJobWords(int argc, char** argv, EvEvent& event, const char* signature, JobWordValues& values);

}  // namespace oraagent
