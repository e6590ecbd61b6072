#pragma once

#include <cstdint>

// A query of the snapshot client about the volume snapshots of a snapshot job.
struct SMVolSnapInfo {
    uint64_t m_jobId = 0;      // the job that asks
    uint64_t m_snapJobId = 0;  // the snapshot job asked about
    uint32_t m_fendralId = 0;
    uint32_t m_snapActionFlags = 0;
    uint32_t m_retrieveValidFlags = 0;
    uint32_t m_snapEngineId = 0;  // answered: the engine that made the snapshots
};

// The snapshot services' client.
class KYSnapClientAPI {
public:
    // NFS object-store snapshots.
    static constexpr uint32_t c_engineNfsObjectStore = 79;

    KYSnapClientAPI() = default;
    virtual ~KYSnapClientAPI() = default;

    // Fills the answer part of `info`; false when the snapshots cannot be listed.
    bool getVolumeSnaps(SMVolSnapInfo& info);
};
