#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "host/AsciiControl.h"
#include "host/HexEscape.h"

class Shown;
class FirstError;

// Shown text composed from a format: the formatting entry's own machinery
// (common/ShownFormat.h holds the rest of it).
namespace shown {
Shown Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
Shown FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
Shown MadeString(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace shown

// A text in the form in which it may reach a log line, a failure text or a
// screen: nothing from outside in it starts a line of its own, moves a
// terminal's cursor or passes for an escape there. Only ShownText, the
// formatting entry (common/ShownFormat.h) and the code's own literals make
// one, so a text from outside cannot pass for it; a line feed or another
// control character in it is one of the code's own literals (a failure text
// that ends its line).
class Shown {
public:
    Shown() = default;

    // The code's own constant text, shown as it is written.
    template <size_t N>
    static Shown Own(const char (&literal)[N])
    {
        return Shown(std::string(literal));
    }
    // A buffer that changes is no constant text of the code's.
    template <size_t N>
    static Shown Own(char (&buffer)[N]) = delete;

    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }

    Shown& operator+=(const Shown& more)
    {
        m_text += more.m_text;
        return *this;
    }
    friend Shown operator+(Shown left, const Shown& right) { return left += right; }
    friend bool operator==(const Shown& left, const Shown& right) { return left.m_text == right.m_text; }
    friend bool operator!=(const Shown& left, const Shown& right) { return !(left == right); }

private:
    explicit Shown(std::string text) : m_text(std::move(text)) {}
    // A buffer that keeps a text shown when it was written, read back. Only
    // the owner of such a buffer reads it so: any other buffer may hold a text
    // from outside.
    static Shown Kept(const char* composed) { return Shown(std::string(composed ? composed : "")); }

    friend class ShownText;
    friend class FirstError;
    friend Shown shown::FormatV(const char* format, va_list args);
    friend Shown shown::MadeString(const char* format, ...);

    std::string m_text;
};

// The shown form of a text the process did not make (a server record, a task
// option, a file's line, another program's output).
class ShownText {
public:
    static const size_t c_whole = static_cast<size_t>(-1);

    // `text` with every control character, every byte beyond ASCII and the
    // backslash shown as "\xNN" (upper-case hex); cut after `maxShown` bytes
    // with "\..." behind. A whole text never shows a backslash that is not
    // "\x", so no whole text shows as a cut one does.
    static Shown Of(const std::string& text, size_t maxShown = c_whole);
    // The same, keeping the text's own storage when nothing in it needs showing.
    static Shown Of(std::string&& text, size_t maxShown = c_whole);
    // The same for a C text; no text at all shows as an empty one.
    static Shown Of(const char* text, size_t maxShown = c_whole);
    static const Shown& Of(const Shown& text) { return text; }

    // `text` in at most `maxBytes` bytes: whole when it fits, else cut before
    // any escape or cut mark that would be split, with the cut mark behind
    // (in a room under its four bytes, as much of the mark as fits). So a cut
    // text never shows as one that fills the room whole, nor as no text.
    static Shown Cut(const Shown& text, size_t maxBytes);
    // Writes `text`, cut as above, and its terminator into a fixed buffer of
    // `size` bytes; answers what the buffer holds.
    static Shown Keep(char* buffer, size_t size, const Shown& text);
    template <size_t N>
    static Shown Keep(char (&buffer)[N], const Shown& text)
    {
        return Keep(buffer, N, text);
    }
    // Cuts the longest of the `count` texts at `values` until together they
    // take at most `room` bytes: those shorter than their share stay whole.
    // A cut one keeps at least its cut mark, even where that takes more than
    // the room, so that no value looks absent or whole.
    static void Share(size_t room, Shown* values, size_t count);
    // Keeps in `buffer` the text that `compose` makes of `values`, texts from
    // outside that it sets among the code's own words: the values are shown
    // and, where the whole does not fit, the longest of them cut, so that the
    // code's own words stay whole. A buffer too small for the words and a cut
    // mark for each cut value cuts the whole at its end, mark behind.
    template <size_t N, class Compose, class... Values>
    static Shown KeepComposed(char (&buffer)[N], Compose compose, const Values&... values)
    {
        const size_t words = compose(Blank(values)...).size();
        std::array<Shown, sizeof...(Values)> shown{Of(values)...};
        Share(words < N - 1 ? N - 1 - words : 0, shown.data(), shown.size());
        return Keep(buffer, std::apply(compose, shown));
    }
    // Whether `size` bytes of `text` show as they are: printable ASCII but
    // the backslash. Inline, as every printed text is asked this first; a
    // block of bytes at a step, as most texts are plain and read through.
    static bool IsPlain(const char* text, size_t size)
    {
        if (size >= sizeof(Block)) {
            // The last block ends with the text and may overlap the one
            // before it: a byte read twice answers the same.
            const char* const last = text + size - sizeof(Block);
            for (; text < last; text += sizeof(Block)) {
                if (HasShownByte(text))
                    return false;
            }
            return !HasShownByte(last);
        }
        if (size >= c_halfBlock) {
            // Shorter than a block: its first and last halves, overlapping.
            char block[sizeof(Block)];
            std::memcpy(block, text, c_halfBlock);
            std::memcpy(block + c_halfBlock, text + size - c_halfBlock, c_halfBlock);
            return !HasShownByte(block);
        }
        for (size_t i = 0; i < size; ++i) {
            if (!ShowsAsItIs(static_cast<unsigned char>(text[i])))
                return false;
        }
        return true;
    }

private:
    template <class Value>
    static Shown Blank(const Value&)
    {
        return Shown();
    }

    // Sixteen bytes compared at once (the compiler's vector extension: SIMD
    // where the machine has it). Read as signed, every byte beyond ASCII is
    // below the blank.
    typedef signed char Block __attribute__((vector_size(16)));
    static const size_t c_halfBlock = sizeof(Block) / 2;
    static const signed char c_firstPlain = static_cast<signed char>(ascii::c_firstPrintable);
    static const signed char c_delete = static_cast<signed char>(ascii::c_delete);
    static const signed char c_backslash = '\\';

    static bool ShowsAsItIs(unsigned char c) { return hexescape::ShowsAsItIs(c); }
    // Whether one of the block of bytes at `at` does not show as it is.
    static bool HasShownByte(const char* at)
    {
        Block bytes;
        std::memcpy(&bytes, at, sizeof(bytes));
        const Block shown = (bytes < c_firstPlain) | (bytes == c_delete) | (bytes == c_backslash);
        uint64_t halves[2];
        static_assert(sizeof(halves) == sizeof(shown), "a block reads as two words");
        std::memcpy(halves, &shown, sizeof(halves));
        return (halves[0] | halves[1]) != 0;
    }
};
