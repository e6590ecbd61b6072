/*
 * Declares the DB2 instance record, which joins the instance, property and backup-content
 * interfaces as virtual bases.
 */
#pragma once

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A DB2 instance record.
class DB2Instance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit DB2Instance(long long instanceId);
    ~DB2Instance() override = default;
};
