/*
 * Declares a SAP HANA instance type that joins the three bases virtually and adds no members.
 */
#pragma once

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A SAP HANA instance record.
class SAPHANAInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit SAPHANAInstance(long long instanceId);
    ~SAPHANAInstance() override = default;
};
