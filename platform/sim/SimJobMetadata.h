#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

// The metadata that backup jobs leave with their index on the data mover:
// per job, containers of key/value texts, each kept under the read flags that
// find it (2 the job's own metadata, 1 the older index copy).
//
// Scenario section, one value per occurrence:
//   [jobmetadata]  job = 95, container = OracleImageCopy, flags = 2,
//                  key = RmanImageCopyTag, value = TAG95
namespace sim {

typedef std::map<std::string, std::string> SimMetadataContainer;

class SimJobMetadata {
public:
    static SimJobMetadata& Get();

    void SetValue(int64_t jobId, const std::string& container, int readFlags, const std::string& key,
                  const std::string& value);
    // The container of a job under those read flags, or null.
    const SimMetadataContainer* FindContainer(int64_t jobId, const std::string& container, int readFlags) const;

    void Reset();

private:
    SimJobMetadata();
    std::map<std::tuple<int64_t, std::string, int>, SimMetadataContainer> m_containers;
};

inline SimJobMetadata& JobMetadata() { return SimJobMetadata::Get(); }

}  // namespace sim
