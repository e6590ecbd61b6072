#pragma once

// The ASCII control characters: the bytes below the blank, and DEL; whatever
// the process's locale says.
namespace ascii {

const unsigned char c_firstPrintable = 0x20;
const unsigned char c_delete = 0x7f;

inline bool IsControl(unsigned char c) { return c < c_firstPrintable || c == c_delete; }

}  // namespace ascii
