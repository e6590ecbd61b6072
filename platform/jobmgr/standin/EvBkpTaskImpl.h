#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jobmgr/EvBkpTask.h"

// The task a stand-in task object reads its options from in the simulated
// job manager.
struct EvBkpTask::Impl {
    uint64_t m_taskId;
    int32_t m_kind;

    static uint64_t TaskId(const EvBkpTask& task) { return task.m_impl->m_taskId; }
    static int32_t Kind(const EvBkpTask& task) { return task.m_impl->m_kind; }
};
