#pragma once

#include "appmgr/KYApplication.h"

// The application a KYApplication's init found: the request stand-ins read it.
struct KYApplication::Impl {
    long long m_fendralId = 0;
    long long m_subclientId = 0;

    static const Impl& Of(const KYApplication& application) { return *application.m_impl; }
};
