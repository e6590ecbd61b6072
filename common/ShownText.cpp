#include "common/ShownText.h"

#include "common/AsciiControl.h"

namespace {

const char c_backslash = '\\';
const char* const c_escape = "\\x";
const char* const c_cutMark = "...";
const char c_hexDigits[] = "0123456789ABCDEF";
const unsigned c_nibbleBits = 4;
const unsigned char c_nibbleMask = 0xF;

}  // namespace

std::string ShownText::Of(const std::string& text, size_t maxShown)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == maxShown) {
            shown += c_cutMark;
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (ascii::IsControl(c) || c > ascii::c_delete || c == c_backslash) {
            shown += c_escape;
            shown += c_hexDigits[c >> c_nibbleBits];
            shown += c_hexDigits[c & c_nibbleMask];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string ShownText::Of(const char* text, size_t maxShown) { return Of(std::string(text ? text : ""), maxShown); }
