#pragma once

#include <string>

#include "common/OraExport.h"
#include "contexts/OracleContext.h"

// The context of an SAP system on an Oracle database, whose backups and
// restores run through BR*Tools. It also holds what the SAP instance record
// says about BR*Tools, and lets every restore phase go ahead.
class ORA_EXPORT SAPOracleContext : public OracleContext {
public:
    SAPOracleContext();
    ~SAPOracleContext() override;

    TAVError CheckIfNothingToRestore(bool& goAhead) override;
    TAVError LoadInstPropsForOracleDerivedAgents(OracleInstance* instance) override;

    // Reads the backup device of the job's Oracle subclient.
    TAVError SetBackupDeviceType();

    // For the agent executables.
    const std::string& GetSapExeDir() const { return m_sapExeDir; }
    const std::string& GetSapDataHome() const { return m_sapDataHome; }
    bool IsUseSecureStore() const { return m_useSecureStore; }
    int GetBackupDeviceType() const { return m_backupDeviceType; }

private:
    std::string m_sapExeDir;
    std::string m_sapDataHome;
    bool m_useSecureStore;
    int m_backupDeviceType;  // -1 until SetBackupDeviceType has read it
};
