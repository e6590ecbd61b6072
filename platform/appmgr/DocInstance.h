#pragma once

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A document-store instance record.
class DocInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit DocInstance(long long instanceId);
    ~DocInstance() override = default;
};
