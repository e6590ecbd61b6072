#pragma once

#include <cstdint>

// Entity ids that travel with an event message. The agent core only carries
// them along: it clears and copies them, never reads them.
class EvMessageEntities {
public:
    EvMessageEntities() { Clear(); }
    void Clear()
    {
        m_entity1 = 0;
        m_entity2 = 0;
        m_entity3 = 0;
        m_entity4 = 0;
    }

    int32_t m_entity1;
    int32_t m_entity2;
    int32_t m_entity3;
    int32_t m_entity4;
};
