#pragma once

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A MySQL instance record.
class MySqlInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit MySqlInstance(long long instanceId);
    ~MySqlInstance() override = default;
};
