#pragma once

#include "appmgr/Subclient.h"

// The record a Subclient object stands for in the simulated server: the id its
// getters and the derived objects' getters look it up by.
struct Subclient::Impl {
    long long m_subclientId;

    static long long Id(const Subclient& subclient) { return subclient.m_impl->m_subclientId; }
};
