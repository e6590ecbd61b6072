#pragma once

// Marks the library's boundary: the classes, free functions and data that the
// agent executables and the SBT media library link against. Everything else is
// compiled with hidden visibility.
#if defined(ORADBAGENT_BUILDING)
#define ORA_EXPORT __attribute__((visibility("default")))
#else
#define ORA_EXPORT
#endif
