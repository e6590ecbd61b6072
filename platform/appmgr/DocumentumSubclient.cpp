#include "appmgr/DocumentumSubclient.h"

DocumentumSubclient::DocumentumSubclient(long long subclientId) : Subclient(subclientId) {}
