#pragma once

#include <cstddef>

// The product's install and temporary directories.
//
// The install directory comes from the ORA_HOME_DIR setting (environment
// variable), default "/opt/trelvan"; the temporary directory from ORA_TEMP_DIR,
// default "Temp" under the install directory. The temporary path always ends
// with "/", because callers append file names to it directly.
//
// Both copy the path into `buffer` and answer 0; they answer -1 with an empty
// buffer (when there is one) when the buffer is null or too small, or the
// setting is not an absolute path.
int GetTrelvanHomeDir(char* buffer, size_t size);
int GetTrelvanBaseTempPath(char* buffer, size_t size);
