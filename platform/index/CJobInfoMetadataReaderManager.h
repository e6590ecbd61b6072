#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "util/CXqError.h"

// Reads the metadata that a backup job left with its index on the data mover
// (Quayhost): values by container and key.
class CJobInfoMetadataReaderManager {
public:
    // `indexHost`: the index data mover's mangled name; `ownJobId`: the job
    // that reads; `jobId`: the job whose metadata is read.
    CJobInfoMetadataReaderManager(const std::string& indexHost, uint32_t ownJobId, uint32_t jobId, uint32_t fendralId,
                                  uint32_t appId, int64_t reserved1, int64_t reserved2);
    virtual ~CJobInfoMetadataReaderManager();
    CJobInfoMetadataReaderManager(const CJobInfoMetadataReaderManager&) = delete;
    CJobInfoMetadataReaderManager& operator=(const CJobInfoMetadataReaderManager&) = delete;

    // Tunes how the readers reach the data mover; the agent passes 47.
    virtual int SetOption(int option);

    // The value of `key` in `container`. `readFlags` 2 reads the job's own
    // metadata, 1 the older index copy. Failures carry the system error: 2 no
    // such key, 1168 no such container, 14 no reader for the data mover.
    CXqError GetValueForKey(const std::string& container, const std::string& key, std::string& value, int readFlags);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
