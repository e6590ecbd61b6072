#pragma once

#include <cstdint>
#include <map>
#include <string>

// The snapshot services' records: the engine that made each snapshot job's
// volume snapshots (a job without a record cannot be listed); which archive
// files of a snapshot belong to an application-aware VSA backup (answered by
// App_ArchVsaAFLink); and the snapshot volume mount that the snapshot handler
// provides for a clone's staging (answered by KYPI_Production).
//
// Scenario sections:
//   [volumesnap]  job = 110, engine = 79
//   [vsalink]     child = 301, parent = 77, copy = 2
//   [snapmount]   path = /mnt/snap_stage
namespace sim {

struct SimVsaLink {
    int64_t parentIndexArchFileId = 0;
    int32_t vsaCopyId = 0;
};

class SimSnapshots {
public:
    static SimSnapshots& Get();

    void SetEngine(int64_t snapJobId, uint32_t engineId) { m_engines[snapJobId] = engineId; }
    bool FindEngine(int64_t snapJobId, uint32_t& engineId) const;

    SimSnapshots& LinkToVsa(int64_t childArchFileId, int64_t parentIndexArchFileId, int32_t vsaCopyId);
    const SimVsaLink* FindVsaLink(int64_t childArchFileId) const;
    // Empty: the handler finds no volume to mount.
    void SetMountPath(const std::string& path) { m_mountPath = path; }
    const std::string& MountPath() const { return m_mountPath; }

    void Reset();

private:
    SimSnapshots();
    std::map<int64_t, uint32_t> m_engines;
    std::map<int64_t, SimVsaLink> m_vsaLinks;
    std::string m_mountPath;
};

inline SimSnapshots& Snapshots() { return SimSnapshots::Get(); }

}  // namespace sim
