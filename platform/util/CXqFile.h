#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "util/CXqError.h"

// A file of the utility library: a thin owner of a stdio stream whose failures
// come back as CXqError values (the operating system's error number inside).
class CXqFile {
public:
    CXqFile();
    ~CXqFile();  // closes an open file
    CXqFile(const CXqFile&) = delete;
    CXqFile& operator=(const CXqFile&) = delete;

    // Opens `path` with an fopen mode ("r", "w", "a", "rb", "r+", ...). Files that
    // this opens for writing are created owner-readable and -writable only.
    CXqError Open(const std::string& path, const char* mode);
    // Reads up to `size` bytes; `bytesRead` receives the count (0 at the end).
    CXqError Read(void* buffer, uint32_t size, uint32_t& bytesRead);
    // Writes all `size` bytes.
    CXqError Write(const void* data, uint32_t size);
    CXqError Close();

    bool IsOpen() const;
    // The open stream, or null; stays owned by this object.
    FILE* GetHandle() const;

    // Whole-file helpers.
    static bool Exists(const std::string& path);
    // Reads the whole file; fails for files larger than `maxBytes`.
    static CXqError ReadAll(const std::string& path, std::string& content, uint64_t maxBytes = 64ull * 1024 * 1024);
    // Copies `from` to `to`, replacing `to` atomically: a temporary file of an
    // unpredictable name, created exclusively and never through a link in the
    // folder of `to`, then renamed in that same folder.
    static CXqError Copy(const std::string& from, const std::string& to);
    // Deletes a file. A missing file is an error only with `reportMissing`.
    static CXqError Delete(const std::string& path, bool reportMissing);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
