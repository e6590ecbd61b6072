/*
 * Owns a heap array of T with its element count: Allocate frees any previous array and installs a
 * fresh value-initialised one marked owned, Release frees it and zeroes the counts, and the
 * destructor frees only an owned array. Copying is deleted, so two objects never free the same
 * array.
 */
#pragma once

#include <cstdint>

// An array that frees itself when it owns its elements.
template <typename T>
class CAutoMemory {
public:
    CAutoMemory() : m_count(0), m_data(nullptr), m_capacity(0), m_owns(false) {}
    ~CAutoMemory()
    {
        if (m_owns)
            Release();
    }
    CAutoMemory(const CAutoMemory&) = delete;
    CAutoMemory& operator=(const CAutoMemory&) = delete;

    // Replaces the content with count value-initialised elements, owned.
    void Allocate(uint64_t count)
    {
        Release();
        // Allocate(0) still gets one element, so Get is non-null while Count stays 0.
        m_data = new T[count ? count : 1]();
        m_count = count;
        m_capacity = count;
        m_owns = true;
    }

    void Release()
    {
        if (!m_data)
            return;
        delete[] m_data;
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    T* Get() const { return m_data; }
    uint64_t Count() const { return m_count; }
    bool Owns() const { return m_owns; }

private:
    uint64_t m_count;
    T* m_data;
    uint64_t m_capacity;
    bool m_owns;
};
