#include "common/OraExport.h"

// Kept for the executables that were linked against it; the library itself
// never reads or writes it.
extern "C" {
ORA_EXPORT void* _event = nullptr;
}
