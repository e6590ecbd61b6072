#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "appmgr/KYAppType.h"
#include "common/RawEventArguments.h"
#include "jobmgr/KYBkpJobClient.h"

class EvEvent;
struct DataPathOption;

// What the command-line flows take from the process that RMAN started: its
// environment, the selective-online-full type of a SAP job and the
// media-parameters and token files that name the job's data path and user.
namespace cmdline {

// The values of the backup request that a command-line run submits, and of the
// job object that then takes its one stream: data or logs.
const int32_t c_requestValue = 1;
const int32_t c_initiatedFrom = 1;
const int32_t c_targetCopy = 1;
const KYS_PLATFORMTYPE c_platformType = 4;
const int32_t c_streamKindData = 1;
const int32_t c_streamKindLogs = 4;

// An environment variable that is set, not empty and fits a buffer of `size`
// bytes (terminator included), as the flows read them into fixed buffers; a
// longer value counts as not set.
bool ReadEnvValue(const char* name, std::string& value, size_t size);

// The job-manager's selective-online-full type of a job: 17 for a data phase,
// 18 for a logs phase, when "SelectiveOnlineFull" is set to a non-zero number
// for a SAP-for-Oracle job; else 0.
int SelectiveOnlineType(KYAppType appType, unsigned long long jobMode);
// The same for a job whose phase is given as flags.
int SelectiveOnlineType(KYAppType appType, bool dataPhase, bool logsPhase);

// The data path named by the media-parameters file and the user token of the
// token file it names (else of "KyVexcmdTokenFile"); the token stays empty
// when no token file is named. It is never logged. False, with `failure`
// naming what could not be read, when a named file gives nothing: the request
// would go out on another data path or as another user.
bool ReadRequestInputs(EvEvent* event, const std::string& mediaParamFile, const std::string& vhName,
                       DataPathOption& dataPath, std::string& token, std::string& failure);

}  // namespace cmdline
