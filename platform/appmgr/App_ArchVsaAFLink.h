#pragma once

#include <cstdint>
#include <string>

#include "appmgr/AdaptersBase.h"

// Links an archive file of a snapshot to the index archive file of the
// application-aware VSA backup it belongs to.
class App_ArchVsaAFLink : public AdaptersBase {
public:
    App_ArchVsaAFLink() = default;
    ~App_ArchVsaAFLink() override = default;

    // 0 when `childArchFileId` belongs to an application-aware VSA backup; then
    // `parentIndexArchFileId` and `vsaCopyId` name its index archive file and copy.
    int getParentIndexAfidForChildAFid(int64_t childArchFileId, int32_t& copyId, std::string& text, int flags,
                                       int64_t& parentIndexArchFileId, int32_t& vsaCopyId, int64_t fendralId,
                                       CXqError* err = nullptr);
};
