#pragma once

#include <cstddef>
#include <string>

// What the stand-ins that replace a file whole share: a temporary name that
// nobody can plant a link at beforehand, and a write that goes on until every
// byte is written or the write fails.
namespace filewrites {

// `name`, then `infix`, then twelve random hexadecimal digits; false when the
// system gives no random bytes.
bool RandomName(const std::string& name, const char* infix, std::string& out);

// Writes all `size` bytes to `fd`, again after an interrupted write.
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace filewrites
