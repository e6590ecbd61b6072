#pragma once

#include <string>

#include "common/OraExport.h"
#include "common/TAVError.h"
#include "context/OraBaseContext.h"

class OracleInstance;

// The context of one Oracle database instance (also of MySQL jobs); the base
// of the SAP for Oracle, Documentum, on-demand and RAC contexts. It loads the
// instance's Oracle properties and gives the job its stream counts.
class ORA_EXPORT OracleContext : public OraBaseContext {
public:
    OracleContext();
    ~OracleContext() override;

    TAVError Initialize(ContextInitType_t initType) override;
    TAVError PrepareContext() override;
    TAVError GetTotalDataStreams(int& streams) override;
    TAVError GetRestoreStreams() override;
    std::string GetObjectListToBrowse() override;
    // The destination instance of a restore, the job's own instance otherwise.
    TAVError LoadInstance() override;
    TAVError GetTotalLogStreams(int& streams) override;
    // Loads what a derived context needs of the instance record, last in
    // LoadInstanceProp; nothing here.
    virtual TAVError LoadInstPropsForOracleDerivedAgents(OracleInstance* instance);

    TAVError PrepareOracleContextForBackup();
    TAVError PrepareOracleContextForRestore();

    // Fills the Oracle property record from instance `instanceId` (0: the
    // context's own instance object).
    TAVError LoadInstanceProp(unsigned long long instanceId);
    // The Oracle OS user of the record, else the owner of the home's server
    // executable, written back to the record. 0 when known at the end, -1 when
    // it could not be found, c_osUserUnread when the record could not be read
    // (nothing is detected or written back then).
    int AutoSetOSUser(OracleInstance* instance, unsigned long long instanceId);
    static const int c_osUserUnread = -2;

private:
    // What LoadInstanceProp hands on a copy of: the instance record's reads.
    TAVError ReadInstanceProp(unsigned long long instanceId);
    // LoadInstanceProp's steps after the connect user and role: the connect
    // credentials (not for OS authentication), the versions and names, a cloud
    // database's home on its proxy, the names a restore or backup takes, the
    // SBT library, the catalog and what a derived context loads.
    TAVError LoadDatabaseProps(OracleInstance& instance, bool wallet);
    TAVError ReadConnectCredentials(OracleInstance& instance, bool wallet);
    TAVError UseCloudDatabaseHome();
    TAVError ReadJobDatabaseNames(OracleInstance& instance);
};
