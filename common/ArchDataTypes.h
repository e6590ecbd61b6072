#pragma once

#include <cstdint>

// What an archive file holds, as the archive manager records it: the data
// type of a query by time and of its answers, the file types of a query for
// one job's files.
namespace archtype {

const int32_t c_any = 0;  // a query by time only: every type
const int32_t c_data = 1;
const int32_t c_logs = 4;
const int32_t c_snapMetadata = 6;

}  // namespace archtype
