#pragma once

#include <string>

#include "common/OraExport.h"

// printf-style formatting into a 4096-byte buffer, followed by a full stop.
// The text is cut so that it, the full stop and the terminator always fit.
ORA_EXPORT std::string MakeString(const char* format, ...) __attribute__((format(printf, 1, 2)));
