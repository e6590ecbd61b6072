#include "common/ShownText.h"

#include <cstring>
#include <utility>

namespace {

const char* const c_escape = "\\x";
// A whole text shows every backslash as "\x5C", so this never stands in one.
const char* const c_cutMark = "\\...";
const char c_hexDigits[] = "0123456789ABCDEF";
const unsigned c_nibbleBits = 4;
const unsigned char c_nibbleMask = 0xF;

}  // namespace

Shown ShownText::Of(const std::string& text, size_t maxShown)
{
    // Most texts need nothing shown: one copy, not a byte at a time.
    if (text.size() <= maxShown && IsPlain(text.data(), text.size()))
        return Shown(text);
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == maxShown) {
            shown += c_cutMark;
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (ShowsAsItIs(c)) {
            shown += static_cast<char>(c);
        } else {
            shown += c_escape;
            shown += c_hexDigits[c >> c_nibbleBits];
            shown += c_hexDigits[c & c_nibbleMask];
        }
    }
    return Shown(std::move(shown));
}

Shown ShownText::Of(std::string&& text, size_t maxShown)
{
    if (text.size() <= maxShown && IsPlain(text.data(), text.size()))
        return Shown(std::move(text));
    return Of(static_cast<const std::string&>(text), maxShown);
}

Shown ShownText::Of(const char* text, size_t maxShown) { return Of(std::string(text ? text : ""), maxShown); }
