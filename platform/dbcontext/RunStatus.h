#pragma once

// How the agent process was started.
enum eRunStatus {
    eRunStatusUnknown = 0,
    eRunStatusJobManager = 1,   // started by the job manager with arguments
    eRunStatusCommandLine = 2,  // started inside an RMAN channel, no arguments
    eRunStatusCommandId = 3     // a command-line run joined to a job through its command id
};
