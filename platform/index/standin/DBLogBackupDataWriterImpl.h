#pragma once

#include <mutex>
#include <string>

#include "index/DBLogBackupData.h"

// Where the stand-in's log-backup data writer puts its files: the folder is
// judged once and held, and every file is made and renamed relative to it,
// so that whatever takes the folder's name afterwards gets nothing written.
struct DBLogBackupDataWriter::Impl {
    explicit Impl(const std::string& folder) : directory(folder) {}
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::string directory;
    std::mutex heldMutex;
    int held = -1;  // the folder, once judged; -1 until the first write

    static const std::string& Directory(const DBLogBackupDataWriter& writer) { return writer.m_impl->directory; }
};
