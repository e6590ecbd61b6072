#include "appmgr/DocInstance.h"

DocInstance::DocInstance(long long instanceId) : Instance(instanceId) {}
