#pragma once

// The job-mode bits that both the context and the job object test (bit
// numbers; 0 the least significant). The context names the whole layout.
namespace jobmode {

const unsigned long long c_backup = 1ULL << 0;
const unsigned long long c_restore = 1ULL << 1;
const unsigned long long c_discover = 1ULL << 11;

}  // namespace jobmode
