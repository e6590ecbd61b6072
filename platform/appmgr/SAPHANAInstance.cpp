/*
 * Only passes the instance id to the virtual Instance base.
 */
#include "appmgr/SAPHANAInstance.h"

SAPHANAInstance::SAPHANAInstance(long long instanceId) : Instance(instanceId) {}
