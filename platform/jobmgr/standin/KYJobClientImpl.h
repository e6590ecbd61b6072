#pragma once

#include <cstddef>

#include "jobmgr/KYJobClient.h"

// The stand-in's side of a job client: the job-manager token that
// authenticates it, for the job manager's transport only.
struct KYJobClient::Impl {
    static constexpr size_t kMaxTokenLength = 1024;

    ~Impl();

    // Copies the token with a bound (a longer one is refused and leaves none);
    // it is never logged or recorded. Null clears it.
    static bool SetJobManagerToken(KYJobClient& client, const char* token);
    static bool HasJobManagerToken(const KYJobClient& client) { return client.m_impl->tokenLength != 0; }
    static const char* JobManagerToken(const KYJobClient& client) { return client.m_impl->token; }

    char token[kMaxTokenLength + 1] = {};
    size_t tokenLength = 0;
};
