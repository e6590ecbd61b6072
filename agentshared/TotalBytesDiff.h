#pragma once

#include "common/OraExport.h"

// Name of the configuration value that holds the byte threshold of restore
// progress, in megabytes. Exported with the newer agent class, whose
// executables read it too.
extern ORA_EXPORT const char* const c_totalBytesDiff;
