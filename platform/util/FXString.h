#pragma once

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>
#include <strings.h>

// The utility library's system shims: case-insensitive comparison, and the
// file-system-case comparison, which is exact case on this system.
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
inline int _strfscmp(const char* a, const char* b) { return strcmp(a, b); }
// The calling thread's id, reduced to 32 bits.
inline int32_t GetCurrentThreadId() { return static_cast<int32_t>(static_cast<uint64_t>(pthread_self())); }

// String helpers of the utility library.
class FXString {
public:
    static int CompareNoCase(const char* a, const char* b) { return _stricmp(a, b); }
    static int CompareNoCase(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()); }
    static int CompareFSCase(const char* a, const char* b) { return _strfscmp(a, b); }
    static int CompareFSCase(const std::string& a, const std::string& b) { return _strfscmp(a.c_str(), b.c_str()); }

    // Removes the characters of `set` from both ends of `text`.
    static void Trim(std::string& text, const char* set);
    // Trim with blank and tab.
    static void TrimWhiteSpace(std::string& text) { Trim(text, " \t"); }
};
