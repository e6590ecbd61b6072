#include "appmgr/MySqlInstance.h"

MySqlInstance::MySqlInstance(long long instanceId) : Instance(instanceId) {}
