#include "appmgr/SAPInstance.h"

SAPInstance::SAPInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}
