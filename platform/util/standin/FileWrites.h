#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// What the stand-ins that replace a file whole share: a temporary file that
// nobody can plant anything at beforehand, and a write that goes on until
// every byte is written or the write fails.
namespace filewrites {

// The temporary name's own beginning. A leading dot keeps it out of what a
// reader of visible names lists, and apart from every section file of the
// registry; the name is as short whatever the name of the file it replaces.
constexpr const char* c_tempPrefix = ".tmp.";

// c_tempPrefix and sixteen random hexadecimal digits; false, with errno, when
// there are no random bytes.
bool TempName(std::string& out);

// A temporary file in the folder `folderFd`, created exclusively (never
// through a link, never a file that is there) with `mode`, under a name of
// TempName's: a name somebody took is passed over for another, a few times.
// The descriptor, open for writing, with its name in `name`; -1, with errno,
// otherwise.
int CreateTemp(int folderFd, mode_t mode, std::string& name);

// Writes all `size` bytes to `fd`, again after an interrupted write; false,
// with errno, when a write fails, also part way.
bool WriteAll(int fd, const char* data, size_t size);

// Where the random bytes of a temporary name come from: the system's, or a
// test's that plants a file at the name a writer is about to take. Answers
// the source it replaces.
typedef bool (*RandomBytes)(unsigned char* bytes, size_t count);
RandomBytes SetRandomBytes(RandomBytes source);

}  // namespace filewrites
