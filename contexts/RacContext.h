#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/OraExport.h"
#include "common/TAVError.h"
#include "contexts/KyOracleRacInstance.h"
#include "contexts/OracleContext.h"
#include "contexts/RacResourceUtil.h"

// The context of an Oracle RAC database (application type 80). Beside the
// single-instance context it holds the job's nodes, one per node instance
// that takes part, the subclient's stream counts, the RAC One Node and
// policy-managed flags, and the stream allocator it owns.
//
// Preparation loads the nodes (from the subclient's RAC properties for a
// backup or discovery, from the RAC node list otherwise), puts the local
// node's connection data into the Oracle properties, and keeps the nodes the
// job manager granted streams (backup) or the restore selected, by priority.
class ORA_EXPORT RacContext : public OracleContext {
public:
    // Object types of a RAC job, and the single-instance ones that a
    // control-file restore phase and a RAC One Node data restore take.
    static constexpr const char* c_racObjectTypes = "B I";
    static constexpr const char* c_instanceObjectTypes = c_objListBrowseOnly;

    RacContext();
    ~RacContext() override;

    // Option parsing: "-racOne" and "-pm".
    void SetRacOneNode();
    void SetPolicyManagedRac();

    TAVError Initialize(ContextInitType_t initType) override;
    // The first node carrying `instanceId`; false, and `node` unchanged, when
    // none does. The pointer is valid until the node list next changes.
    bool GetKyOracleInstance(unsigned long long instanceId, KyOracleRacInstance** node);

    // Node lists.
    TAVError InitResourceUtil();
    TAVError LoadInstance() override;
    TAVError LoadSubclientInstances();
    TAVError FillSubclientInstancesAndStreams();
    bool AlreadyInList(unsigned long long instanceId);
    TAVError LoadRestoreInstances();
    TAVError FillInstanceList(unsigned long long instanceId);
    TAVError FilterUnSelectedInstances();
    std::string GetObjectListToBrowse() override;

    // The local node and RAC One Node.
    TAVError SetLocalNodeOracleProp();
    // Raises c_eventConnectStringChange; false when the storage type could
    // not be read (nothing is sent then).
    static constexpr int32_t c_eventConnectStringChange = 0x120000AA;
    bool SendConnectStringChangeEvent();
    // `unread` (when given) tells a storage type whose query failed from one
    // that is not set.
    TAVError InitializeOneNodeRAC(bool* unread = nullptr);

    // The cached OSC script: one entry per node; on load this host's node
    // names itself in the cached command line and script.
    int PopulateContextFromOSCBackupCache() override;
    int PopulateOSCBackupCacheFromContext(const std::string& rmanScript) override;

    // Preparation and stream totals.
    TAVError PrepareContext() override;
    TAVError PrepareRacContextForBackup();
    TAVError PrepareRacContextForRestore();
    TAVError ReserveResources();
    TAVError GetTotalAllocatedStreams(int& total);
    TAVError GetTotalDataStreams(int& streams) override;
    TAVError GetTotalLogStreams(int& streams) override;
    TAVError GetRestoreStreams() override;

    // Read-only views for the executables and tests.
    const std::vector<KyOracleRacInstance>& GetRacInstances() const { return m_racInstances; }
    bool IsRacOneNode() const { return m_racOneNode; }
    bool IsPolicyManagedRac() const { return m_policyManagedRAC; }
    bool IsValidateDBProps() const { return m_validateDBProps; }
    int32_t GetSubclientDataStreams() const { return m_dataStreams; }
    int32_t GetSubclientLogStreams() const { return m_logStreams; }
    bool AreInstancesLoaded() const { return m_instancesLoaded; }
    const std::string& GetObjectTypes() const { return m_objectTypes; }
    RacResourceUtil* GetResourceUtil() { return m_resourceUtil.get(); }

protected:
    std::vector<KyOracleRacInstance> m_racInstances;
    bool m_racOneNode;
    bool m_policyManagedRAC;
    bool m_validateDBProps;
    int32_t m_dataStreams;
    int32_t m_logStreams;
    bool m_instancesLoaded;
    std::unique_ptr<RacResourceUtil> m_resourceUtil;
    std::string m_objectTypes;
};
