#pragma once

#include "appmgr/Subclient.h"

// The Documentum properties of a subclient.
class DocumentumSubclient : public Subclient {
public:
    explicit DocumentumSubclient(long long subclientId);
    ~DocumentumSubclient() override = default;
};
