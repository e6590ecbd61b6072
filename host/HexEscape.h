#pragma once

#include <cstddef>
#include <string>

#include "host/AsciiControl.h"

// A byte written as two hex digits, alone or as an escape in a text: the
// one way the library and its stand-ins write one, each caller keeping its
// own mark and case (what it writes is read back or matched as it stands).
namespace hexescape {

const char c_upper[] = "0123456789ABCDEF";
const char c_lower[] = "0123456789abcdef";
const unsigned c_nibbleBits = 4;
const unsigned char c_nibbleMask = 0xF;

// The mark of an escape in a text's shown form, the form in which text from
// outside reaches a log, a failure text or a screen.
const char c_shownMark[] = "\\x";

// Appends `byte` as its two hex digits, taken from `digits` (c_upper or
// c_lower).
inline void AppendHex(std::string& out, unsigned char byte, const char* digits)
{
    out += digits[byte >> c_nibbleBits];
    out += digits[byte & c_nibbleMask];
}

// The value of a hex digit of either case; -1 for any other character.
inline int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends `text`, each byte that `escapes` picks as `mark` and its two hex
// digits, every other byte as it is.
template <class Picks>
void AppendEscaped(std::string& out, const char* text, size_t size, const char* mark, const char* digits, Picks escapes)
{
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (escapes(byte)) {
            out += mark;
            AppendHex(out, byte, digits);
        } else {
            out += static_cast<char>(byte);
        }
    }
}
template <class Picks>
void AppendEscaped(std::string& out, const std::string& text, const char* mark, const char* digits, Picks escapes)
{
    AppendEscaped(out, text.data(), text.size(), mark, digits, escapes);
}

// Whether a byte stands as it is in the shown form: printable ASCII but the
// backslash, which starts every escape.
inline bool ShowsAsItIs(unsigned char c) { return c >= ascii::c_firstPrintable && c < ascii::c_delete && c != '\\'; }

// Appends `size` bytes of `text` in the shown form: every control
// character, byte beyond ASCII and backslash as "\xNN" (upper-case hex).
inline void AppendShown(std::string& out, const char* text, size_t size)
{
    AppendEscaped(out, text, size, c_shownMark, c_upper, [](unsigned char c) { return !ShowsAsItIs(c); });
}

}  // namespace hexescape
