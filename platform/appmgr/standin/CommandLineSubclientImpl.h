#pragma once

#include <memory>

#include "appmgr/ApplicationId.h"
#include "appmgr/CommandLineSubclient.h"

// The application id a command-line subclient query answered last; it lives as
// long as the query object.
struct CommandLineSubclient::Impl {
    std::unique_ptr<ApplicationId> m_appId;
};
