#pragma once

#include <cstdint>
#include <memory>

#include "appmgr/AdaptersBase.h"

class ApplicationId;

// Finds the command-line subclient of an instance: the one that jobs started
// from the database's own tools back up into.
class CommandLineSubclient : public AdaptersBase {
public:
    CommandLineSubclient();
    ~CommandLineSubclient() override;

    // The application id of the instance's command-line subclient, or null.
    // Owned by this object.
    ApplicationId* getCommandLineAppId(int64_t fendralId, uint64_t clientId, uint64_t appType, int64_t instanceId,
                                       int flags, CXqError* err = nullptr);
    // The same for the subclient that the database's log backups go to.
    ApplicationId* getLogCommandLineAppId(int64_t fendralId, uint64_t clientId, uint64_t appType, int64_t instanceId,
                                          int flags, CXqError* err = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
