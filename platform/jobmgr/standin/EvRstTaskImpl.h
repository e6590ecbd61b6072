#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jobmgr/EvRstTask.h"

// The task a stand-in task object reads its options from in the simulated
// job manager.
struct EvRstTask::Impl {
    uint64_t m_jobId;
    std::vector<std::string> m_paths;
    size_t m_nextPath;

    static uint64_t JobId(const EvRstTask& task) { return task.m_impl->m_jobId; }
};
