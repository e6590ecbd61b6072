#pragma once

#include "common/OraExport.h"
#include "contexts/OracleContext.h"

// The context of the Oracle database under a Documentum repository. Its
// stream counts, backup options, offline default, nothing-to-back-up decision
// and restore destination come from the Documentum records.
class ORA_EXPORT DctmContext : public OracleContext {
public:
    DctmContext() {}
    ~DctmContext() override;

    TAVError GetTotalDataStreams(int& streams) override;
    TAVError CheckIfNothingToBackup(bool& goAhead) override;
    TAVError GetTotalLogStreams(int& streams) override;
    TAVError CheckForOfflineByDefault() override;
    void CheckDctmRestoreInstances(unsigned long& dstInstanceId) override;
    TAVError FetchBackupOptions() override;
};
