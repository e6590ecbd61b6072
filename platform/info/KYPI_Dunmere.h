#pragma once

#include "info/KYPI_PlatformBase.h"

// The client installation as the Varnhub server's member.
class KYPI_Dunmere : public KYPI_PlatformBase {
};
