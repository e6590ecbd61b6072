/*
 * Checks names bound for the system for a NUL or control bytes, and writes them out for log lines:
 * each control byte, each byte above 127 and the backslash becomes "\xNN", and the text is cut
 * after maxShown bytes with "..." behind.
 */
#include "common/SystemName.h"

#include "common/AsciiControl.h"

namespace {

const char c_nul = '\0';
const char c_backslash = '\\';
const char* const c_escape = "\\x";
const char* const c_cutMark = "...";
const char c_hexDigits[] = "0123456789ABCDEF";
const unsigned c_nibbleBits = 4;
const unsigned char c_nibbleMask = 0xF;

}  // namespace

bool SystemName::IsWhole(const std::string& name) { return name.find(c_nul) == std::string::npos; }

bool SystemName::HoldsControl(const std::string& text)
{
    for (const char c : text)
        if (ascii::IsControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

std::string SystemName::Shown(const std::string& name, size_t maxShown)
{
    std::string shown;
    for (size_t i = 0; i < name.size(); ++i) {
        // maxShown counts bytes of the name, not of the output, and the mark only follows when
        // bytes remain past it.
        if (i == maxShown) {
            shown += c_cutMark;
            break;
        }
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (ascii::IsControl(c) || c > ascii::c_delete || c == c_backslash) {
            shown += c_escape;
            // High nibble, then low: 0x0A gives digits 0 and A, so "\x0A".
            shown += c_hexDigits[c >> c_nibbleBits];
            shown += c_hexDigits[c & c_nibbleMask];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string SystemName::Shown(const char* name, size_t maxShown)
{
    return Shown(std::string(name ? name : ""), maxShown);
}
