#pragma once

#include <strings.h>

#include <cstdint>
#include <string>

// What an archive file holds, as the archive manager records it: the data
// type of a query by time and of its answers, the file types of a query for
// one job's files.
namespace archtype {

const int32_t c_any = 0;  // a query by time only: every type
const int32_t c_data = 1;
const int32_t c_logs = 4;
const int32_t c_snapMetadata = 6;

// An archive file's flag: the file is a block-level copy.
const int32_t c_flagBlockLevelCopy = 0x200;

// The name the archive manager gives a file that has none.
const char* const c_unnamedFile = "Not Named";

// Whether an archive file's name names a piece: not empty and not the
// no-name word in any letter case.
inline bool IsNamed(const std::string& name) { return !name.empty() && strcasecmp(name.c_str(), c_unnamedFile) != 0; }

}  // namespace archtype
