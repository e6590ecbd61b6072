#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/CallNames.h"
#include "sim/SimJobManager.h"

// Typed option reads over the simulated job manager's task records, shared by
// EvBkpTask and EvRstTask. Each answers 0 when it read the value and leaves the
// out-value untouched otherwise (an armed fault, an absent option, or a value
// that is not of the asked type). Internal to the job-manager stand-in.
namespace TaskOptionReader {

int ReadInt(const sim::CallName& call, uint64_t jobId, uint32_t optionId, int32_t& value);
int ReadInt64(const sim::CallName& call, uint64_t jobId, uint32_t optionId, uint64_t& value);
int ReadBool(const sim::CallName& call, uint64_t jobId, uint32_t optionId, bool& value);
int ReadString(const sim::CallName& call, uint64_t jobId, uint32_t optionId, std::string& value);
int ReadStringList(const sim::CallName& call, uint64_t jobId, uint32_t optionId, std::vector<std::string>& value);
int ReadGroupBool(const sim::CallName& call, uint64_t jobId, int32_t group, int32_t number, bool& value);

}  // namespace TaskOptionReader
