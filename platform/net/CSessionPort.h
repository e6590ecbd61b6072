#pragma once

#include <cstdint>

// Port of a listening session: a port and the range above it.
class CSessionPort {
public:
    CSessionPort(uint32_t port = 0, uint32_t range = 0);
};
