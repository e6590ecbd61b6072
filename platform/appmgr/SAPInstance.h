#pragma once

#include "appmgr/OracleInstance.h"

// An SAP for Oracle instance: an Oracle instance run through BR*Tools.
class SAPInstance : public OracleInstance {
public:
    explicit SAPInstance(long long instanceId);
    ~SAPInstance() override = default;
};
