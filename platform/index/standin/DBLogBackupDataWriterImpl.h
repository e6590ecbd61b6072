#pragma once

#include <string>

#include "index/DBLogBackupData.h"

// Where the stand-in's log-backup data writer puts its files.
struct DBLogBackupDataWriter::Impl {
    std::string directory;

    static const std::string& Directory(const DBLogBackupDataWriter& writer) { return writer.m_impl->directory; }
};
