#pragma once

#include <list>
#include <memory>
#include <string>

#include "util/CXqError.h"

// A data server (disk library mount) that log-backup data is written to.
class DataServerContext {
public:
    explicit DataServerContext(const std::string& fsParams = "");
    virtual ~DataServerContext();
    DataServerContext(const DataServerContext&) = delete;
    DataServerContext& operator=(const DataServerContext&) = delete;
    const std::string& getFSParams() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

typedef std::list<std::shared_ptr<DataServerContext>> DataServerContextList;

// Common part of the log-backup data reader and writer.
class DBLogBackupInterface {
public:
    virtual ~DBLogBackupInterface() = default;
    std::unique_ptr<DataServerContextList>& getDataServerContextListPtr() { return m_dataServers; }

protected:
    std::unique_ptr<DataServerContextList> m_dataServers;
};

// Writes the metadata of a log backup to disk into the writer's directory.
class DBLogBackupDataWriter : public DBLogBackupInterface {
public:
    explicit DBLogBackupDataWriter(const std::string& directory);
    ~DBLogBackupDataWriter() override;
    // Writes `content` as `fileName` (a plain name, no directories) atomically.
    CXqError writeMetadata(const std::string& content, const std::string& fileName);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Reads back what a writer stored.
class DBLogBackupDataReader : public DBLogBackupInterface {
public:
    explicit DBLogBackupDataReader(const std::string& directory);
    ~DBLogBackupDataReader() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct DataServerSearchFile {
    std::string m_name;
    std::string m_path;
};

struct DataServerSearchResult {
    std::shared_ptr<DataServerContext> m_context;
    std::list<DataServerSearchFile> m_files;
};
