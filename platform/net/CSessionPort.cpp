#include "net/CSessionPort.h"

// Local services are found by name: the stand-in keeps no port.
CSessionPort::CSessionPort(uint32_t, uint32_t) {}
