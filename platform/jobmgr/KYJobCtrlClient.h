#pragma once

#include <cstdint>
#include <memory>

#include "jobmgr/KYBkpJobClient.h"

// Job-control client of an SBT channel: it joins the channel to its job and
// carries the quit flag that tells the channel's work to stop. The flag may be
// set from another thread than the one that reads it.
class KYJobCtrlClient {
public:
    enum ControlFlags : int32_t {
        CONTROL = 1,
        NONCONTROLMONITOR = 7,
    };

    explicit KYJobCtrlClient(int32_t verbosity = 0);
    ~KYJobCtrlClient();

    // 0 on success. `name` carries the job-manager token.
    int32_t Init(int64_t jobId, const char* serverName, int32_t controlFlags, KYS_PLATFORMTYPE platformType, bool flag1,
                 bool flag2, const char* name, void* reserved, bool flag3);
    bool checkQuitFlag() const;
    void setQuitFlagManually();
    // The channel's work is done; the process stays. Waits at most the given
    // milliseconds for the job manager to take note; false when it did not.
    bool finishedWorkWithoutExit(int32_t waitMs);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
