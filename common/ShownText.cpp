#include "common/ShownText.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A whole text shows every backslash as "\x5C", so this never stands in one.
const char* const c_cutMark = "\\...";
// An escape and the cut mark each take as many bytes, from their backslash on.
const size_t c_unitSize = 4;
static_assert(c_unitSize == sizeof("\\...") - 1 && c_unitSize == sizeof("\\xFF") - 1, "four-byte units");

}  // namespace

Shown ShownText::Of(const std::string& text, size_t maxShown)
{
    // Most texts need nothing shown: one copy, not a byte at a time.
    if (text.size() <= maxShown && IsPlain(text.data(), text.size()))
        return Shown(text);
    std::string shown;
    shown.reserve(text.size());
    hexescape::AppendShown(shown, text.data(), std::min(text.size(), maxShown));
    if (text.size() > maxShown)
        shown += c_cutMark;
    return Shown(std::move(shown));
}

Shown ShownText::Of(std::string&& text, size_t maxShown)
{
    if (text.size() <= maxShown && IsPlain(text.data(), text.size()))
        return Shown(std::move(text));
    return Of(static_cast<const std::string&>(text), maxShown);
}

Shown ShownText::Of(const char* text, size_t maxShown) { return Of(std::string(text ? text : ""), maxShown); }

Shown ShownText::Cut(const Shown& text, size_t maxBytes)
{
    const std::string& whole = text.str();
    if (whole.size() <= maxBytes)
        return text;
    // No room for the whole mark: as much of it as fits, which still shows
    // the cut, since every backslash of a whole text starts "\x".
    if (maxBytes < c_unitSize)
        return Shown(std::string(c_cutMark, maxBytes));
    size_t end = maxBytes - c_unitSize;
    // A backslash fewer than four bytes before the end starts a unit the cut
    // would split: the cut goes before it.
    for (size_t at = end >= c_unitSize - 1 ? end - (c_unitSize - 1) : 0; at < end; ++at) {
        if (whole[at] == '\\') {
            end = at;
            break;
        }
    }
    std::string cut;
    cut.reserve(end + c_unitSize);
    cut.append(whole, 0, end);
    cut += c_cutMark;
    return Shown(std::move(cut));
}

Shown ShownText::Keep(char* buffer, size_t size, const Shown& text)
{
    if (size == 0)
        return Shown();
    Shown kept = Cut(text, size - 1);
    std::memcpy(buffer, kept.c_str(), kept.size() + 1);
    return kept;
}

void ShownText::Share(size_t room, Shown* values, size_t count)
{
    std::vector<size_t> sizes;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        sizes.push_back(values[i].size());
        total += values[i].size();
    }
    if (total <= room)
        return;
    // The largest length every value may keep: the shorter ones take their
    // whole, the rest share what is left evenly.
    std::sort(sizes.begin(), sizes.end());
    size_t left = room;
    size_t share = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const size_t others = sizes.size() - i;
        if (sizes[i] * others > left) {
            share = left / others;
            break;
        }
        left -= sizes[i];
    }
    // A value that is cut keeps room for its cut mark, so that it never
    // looks absent: in a room too small for that, the whole goes over it.
    const size_t cutTo = std::max(share, c_unitSize);
    for (size_t i = 0; i < count; ++i) {
        if (values[i].size() > share)
            values[i] = Cut(values[i], cutTo);
    }
}
