/*
 * Constructs a DB2 instance on its id, initializing the virtual Instance base directly.
 */
#include "appmgr/DB2Instance.h"

DB2Instance::DB2Instance(long long instanceId) : Instance(instanceId) {}
