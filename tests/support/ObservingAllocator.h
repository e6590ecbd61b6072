#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

// What an observing allocator saw released since the last Reset: how many
// buffers, and how many of them still held the watched secret when they went.
struct Releases {
    inline static std::string secret;
    inline static int count = 0;
    inline static int holdingSecret = 0;

    static void Reset(const std::string& watched)
    {
        secret = watched;
        count = 0;
        holdingSecret = 0;
    }
};

// An allocator that looks at every buffer as it is released, for the types
// that wipe a secret before they give its memory back (SecretText, the older
// agent's owned texts).
template <class T>
struct ObservingAllocator {
    typedef T value_type;
    ObservingAllocator() = default;
    template <class U>
    ObservingAllocator(const ObservingAllocator<U>&)
    {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, size_t n)
    {
        ++Releases::count;
        const std::string_view bytes(reinterpret_cast<const char*>(p), n * sizeof(T));
        if (bytes.find(Releases::secret) != std::string_view::npos)
            ++Releases::holdingSecret;
        ::operator delete(p);
    }
    friend bool operator==(const ObservingAllocator&, const ObservingAllocator&) { return true; }
    friend bool operator!=(const ObservingAllocator&, const ObservingAllocator&) { return false; }
};
