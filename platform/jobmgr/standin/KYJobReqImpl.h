#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYJobReq.h"

// The stand-in's side of a job request: what the job manager answered to the
// submission, and what the recorded submission says of the request.
struct KYJobReq::Impl {
    int64_t jobId = 0;
    std::string jobToken;
    std::string lastErrorText;
    // Set by the request's init: the request as the recorded submission shows
    // it (never a secret), read when it is submitted.
    std::function<std::string()> describe;
    DataPathOption dataPath;

    static Impl& Of(KYJobReq& request) { return *request.m_impl; }
    static bool HasUserToken(const KYJobReq& request) { return !request.m_userToken.empty(); }
    // " datapath <storage policy>" when the request takes a data path.
    std::string DataPathText() const { return dataPath.m_valid ? " datapath " + dataPath.m_storagePolicy : ""; }
};
