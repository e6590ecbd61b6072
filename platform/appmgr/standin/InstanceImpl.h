#pragma once

#include "appmgr/Instance.h"

// The record an Instance object stands for in the simulated server: the id its
// getters and the derived objects' getters look it up by.
struct Instance::Impl {
    long long m_instanceId;

    static long long Id(const Instance& instance) { return instance.m_impl->m_instanceId; }
};
