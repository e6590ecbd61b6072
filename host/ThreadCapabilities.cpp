/*
 * Reads and writes the calling thread's effective, permitted and inheritable sets through raw
 * capget and capset calls. Each set travels as two 32-bit words, which Read joins into one 64-bit
 * mask and Write splits back.
 */
#include "host/ThreadCapabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The 64-bit interface: two 32-bit words per set, the low word first.
const int c_words = _LINUX_CAPABILITY_U32S_3;
const int c_wordBits = 32;
// The calling thread: the kernel reads a pid of 0 as the caller.
const int c_callingThread = 0;

// For example, low 0x1 and high 0x2 join to 0x200000001.
uint64_t Join(uint32_t low, uint32_t high) { return uint64_t(low) | (uint64_t(high) << c_wordBits); }

}  // namespace

bool ThreadCapabilities::Read(Sets& sets)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, c_callingThread};
    __user_cap_data_struct data[c_words] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Word 0 holds capabilities 0 to 31 and word 1 holds 32 to 63, so each set joins its two words
    // in that order.
    sets.effective = Join(data[0].effective, data[1].effective);
    sets.permitted = Join(data[0].permitted, data[1].permitted);
    sets.inheritable = Join(data[0].inheritable, data[1].inheritable);
    return true;
}

bool ThreadCapabilities::Write(const Sets& sets)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, c_callingThread};
    __user_cap_data_struct data[c_words] = {};
    // Each word takes the mask shifted down by its place, word 0 by 0 and word 1 by 32, and the
    // cast keeps only that word's 32 bits.
    for (int word = 0; word < c_words; ++word) {
        const int shift = word * c_wordBits;
        data[word].effective = static_cast<uint32_t>(sets.effective >> shift);
        data[word].permitted = static_cast<uint32_t>(sets.permitted >> shift);
        data[word].inheritable = static_cast<uint32_t>(sets.inheritable >> shift);
    }
    // The raw call answers -1 with errno set when refused, which is what the header promises
    // callers.
    return ::syscall(SYS_capset, &header, data) == 0;
}
