#pragma once

#include <string>

#include "context/OraBaseContext.h"

// The context of SAP HANA: the agent executable does the work itself, so
// every preparation step answers success without touching the job record.
// It keeps the support-package-stack (SPS) number of the database.
class SAPHanaContext : public OraBaseContext {
public:
    SAPHanaContext() : m_spsVersion(0) {}
    ~SAPHanaContext() override = default;

    TAVError PrepareContext() override { return TAVError::Success(); }
    TAVError GetTotalDataStreams(int&) override { return TAVError::Success(); }
    TAVError GetRestoreStreams() override { return TAVError::Success(); }
    std::string GetObjectListToBrowse() override { return std::string(); }
    TAVError LoadInstance() override { return TAVError::Success(); }
    TAVError GetTotalLogStreams(int&) override { return TAVError::Success(); }
    TAVError FetchBackupOptions() override { return TAVError::Success(); }

    // The first version of SPS10; a release below it takes reference time 0.
    static constexpr int c_sps10 = 100;
    // 0 until the executable sets it; below c_sps10 is a release below SPS10.
    int GetSPSVersion() const { return m_spsVersion; }
    void SetSPSVersion(int version) { m_spsVersion = version; }

private:
    int m_spsVersion;
};
