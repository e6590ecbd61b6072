#pragma once

#include <cstdint>

// Port of a listening session. Local services are found by name, so both
// values are kept only for the callers that pass them.
class CSessionPort {
public:
    CSessionPort(uint32_t port = 0, uint32_t range = 0) : m_port(port), m_range(range) {}
    uint32_t Port() const { return m_port; }
    uint32_t Range() const { return m_range; }

private:
    uint32_t m_port;
    uint32_t m_range;
};
