// The shown form of outside text: the plain check answers as a byte-by-byte
// reading does wherever a text starts and ends, and the shown form holds only
// printable ASCII and reads back to the text it shows. Cut to any room, it
// stays within the room, keeps the start of the shown form up to a whole
// escape and ends in as much of the cut mark as the room holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ShownText.h"

namespace {

// Bounds the windows each input is checked at: every start up to a few
// blocks in, every end up to a few hundred bytes.
const size_t c_starts = 48;
const size_t c_ends = 512;
const unsigned char c_firstPlain = 0x20;  // the blank
const unsigned char c_delete = 0x7f;
const char c_escape = '\\';
const char c_hex = 'x';
const size_t c_escapeSize = 4;  // "\xNN"
const int c_hexBase = 16;
const size_t c_rooms = 64;
const std::string c_cutMark = "\\...";

bool ShowsAsItIs(unsigned char c) { return c >= c_firstPlain && c < c_delete && c != c_escape; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text a whole shown form stands for; aborts on a byte it may not hold.
std::string ReadBack(const std::string& shown)
{
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if (c != c_escape) {
            if (!ShowsAsItIs(c))
                std::abort();
            text += static_cast<char>(c);
            continue;
        }
        if (i + c_escapeSize > shown.size() || shown[i + 1] != c_hex)
            std::abort();
        const int high = HexDigit(shown[i + 2]);
        const int low = HexDigit(shown[i + 3]);
        if (high < 0 || low < 0)
            std::abort();
        text += static_cast<char>(high * c_hexBase + low);
        i += c_escapeSize - 1;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const bytes = reinterpret_cast<const char*>(data);
    const size_t ends = std::min(size, c_ends);
    for (size_t start = 0; start < std::min(ends, c_starts); ++start) {
        bool plain = true;
        for (size_t end = start; end <= ends; ++end) {
            if (end > start)
                plain = plain && ShowsAsItIs(static_cast<unsigned char>(bytes[end - 1]));
            if (ShownText::IsPlain(bytes + start, end - start) != plain)
                std::abort();
        }
    }
    const std::string text(bytes, size);
    const Shown shown = ShownText::Of(text);
    if (ReadBack(shown.str()) != text)
        std::abort();
    if ((shown.str() == text) != ShownText::IsPlain(bytes, size))
        std::abort();
    for (size_t room = 0; room <= std::min(shown.size(), c_rooms); ++room) {
        const std::string cut = ShownText::Cut(shown, room).str();
        if (shown.size() <= room) {
            if (cut != shown.str())
                std::abort();
            continue;
        }
        const size_t mark = std::min(room, c_cutMark.size());
        if (cut.size() > room || cut.size() < mark || cut.compare(cut.size() - mark, mark, c_cutMark, 0, mark) != 0)
            std::abort();
        const std::string kept = cut.substr(0, cut.size() - mark);
        if (shown.str().compare(0, kept.size(), kept) != 0)
            std::abort();
        // No shorter than the mark needs: the next whole unit would not fit.
        const size_t next = shown.str()[kept.size()] == c_escape ? c_escapeSize : 1;
        if (kept.size() + next + mark <= room)
            std::abort();
        ReadBack(kept);
    }
    return 0;
}
