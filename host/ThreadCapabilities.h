#pragma once

#include <cstdint>

// The capability sets of the calling thread, which the kernel keeps per
// thread. Raw system calls only, so that a child may use them between fork
// and exec.
class ThreadCapabilities {
public:
    struct Sets {
        uint64_t effective = 0;
        uint64_t permitted = 0;
        uint64_t inheritable = 0;
        bool operator==(const Sets& other) const
        {
            return effective == other.effective && permitted == other.permitted && inheritable == other.inheritable;
        }
        bool operator!=(const Sets& other) const { return !(*this == other); }
    };

    // False, with errno set, when the kernel does not answer.
    static bool Read(Sets& sets);
    // Sets all three (a thread may lower any of them; it may raise its
    // effective set only within its permitted one). False, with errno set,
    // when refused.
    static bool Write(const Sets& sets);
    // The thread holds no capability at all, as a process of a plain user.
    static bool Empty(const Sets& sets) { return sets == Sets(); }
};
