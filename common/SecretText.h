#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Overwrites `size` bytes at `bytes`; the stores are made through a volatile
// pointer so that they are not dropped as dead before the memory is released.
inline void WipeSecretBytes(void* bytes, size_t size) noexcept
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// Overwrites all the storage a plain string holds, not only its current text,
// and leaves it empty; for a string that received a secret from outside.
template <class Storage>
void WipeSecretString(Storage& text) noexcept
{
    // Growing the text to its capacity never reallocates and makes every byte
    // of the buffer, the small in-object one included, writable.
    text.resize(text.capacity());
    if (!text.empty())
        WipeSecretBytes(&text[0], text.size());
    text.clear();
}

// A deciphered password, or a text that carries one (a connect string).
//
// Every buffer that held the secret is overwritten before it is given back:
// when the text is destroyed, replaced, cleared or moved from, and when it
// grows (the new buffer is reserved and filled first, then the old one is
// wiped and released), so neither the small in-object buffer nor a buffer
// outgrown on the way keeps a copy. Copies made as this type are as safe; a
// plain std::string taken from it (through str() or the conversion) is the
// taker's to wipe.
//
// The conversion to the underlying string keeps readers of records that hold
// a secret (c_str(), comparisons, a const std::string& parameter) compiling
// as they did when the field was a std::string; only writing through it is
// closed. `Allocator` is std::allocator<char> for SecretText; tests put in one
// that looks at every buffer as it is released.
template <class Allocator>
class BasicSecretText {
public:
    typedef std::basic_string<char, std::char_traits<char>, Allocator> Storage;

    BasicSecretText() = default;
    BasicSecretText(const char* text) { Assign(text, text ? std::strlen(text) : 0); }
    BasicSecretText(const char* text, size_t size) { Assign(text, size); }
    BasicSecretText(const std::string& text) { Assign(text.data(), text.size()); }
    // Takes over the text of a plain string and wipes what the string keeps.
    BasicSecretText(std::string&& text) { TakeOver(text); }
    BasicSecretText(const BasicSecretText& other) { Assign(other.data(), other.size()); }
    BasicSecretText(BasicSecretText&& other) noexcept : m_text(std::move(other.m_text)) { other.Wipe(); }
    ~BasicSecretText() { Wipe(); }

    BasicSecretText& operator=(const BasicSecretText& other)
    {
        if (this != &other)
            Assign(other.data(), other.size());
        return *this;
    }
    BasicSecretText& operator=(BasicSecretText&& other) noexcept
    {
        if (this != &other) {
            Wipe();
            m_text = std::move(other.m_text);
            // Whatever buffer the move left in `other` (its own small one, or
            // the one it was handed in exchange) is wiped there.
            other.Wipe();
        }
        return *this;
    }
    BasicSecretText& operator=(const char* text) { return Assign(text, text ? std::strlen(text) : 0); }
    BasicSecretText& operator=(const std::string& text) { return Assign(text.data(), text.size()); }
    BasicSecretText& operator=(std::string&& text)
    {
        TakeOver(text);
        return *this;
    }

    // Replaces the text by `size` bytes at `text` (which may lie in this text).
    BasicSecretText& Assign(const char* text, size_t size)
    {
        if (size > m_text.capacity() || Overlaps(text)) {
            Storage fresh(m_text.get_allocator());
            fresh.reserve(size);
            fresh.append(text, size);
            Replace(fresh);
        } else {
            Wipe();
            m_text.append(text, size);  // fits the capacity: no new buffer
        }
        return *this;
    }
    BasicSecretText& Append(const char* text, size_t size)
    {
        const size_t needed = m_text.size() + size;
        if (needed > m_text.capacity() || Overlaps(text)) {
            Storage fresh(m_text.get_allocator());
            fresh.reserve(std::max(needed, 2 * m_text.capacity()));
            fresh.append(m_text);
            fresh.append(text, size);
            Replace(fresh);
        } else {
            m_text.append(text, size);
        }
        return *this;
    }
    BasicSecretText& operator+=(const char* text) { return Append(text, std::strlen(text)); }
    BasicSecretText& operator+=(const std::string& text) { return Append(text.data(), text.size()); }
    BasicSecretText& operator+=(const BasicSecretText& text) { return Append(text.data(), text.size()); }
    BasicSecretText& operator+=(char c) { return Append(&c, 1); }

    // Room for `capacity` characters from now on, so a text built piece by
    // piece needs no bigger buffer on the way.
    void reserve(size_t capacity)
    {
        if (capacity <= m_text.capacity())
            return;
        Storage fresh(m_text.get_allocator());
        fresh.reserve(capacity);
        fresh.append(m_text);
        Replace(fresh);
    }

    // A zeroed working buffer of `size` bytes that the platform fills in
    // place (a password deciphered in its buffer); Settle() then ends the
    // text at the first terminator written.
    char* Buffer(size_t size)
    {
        Wipe();
        reserve(size);
        m_text.resize(size);
        return size ? &m_text[0] : nullptr;
    }
    void Settle()
    {
        // Shortening keeps the buffer; the bytes past the end are wiped with it.
        m_text.resize(std::strlen(m_text.c_str()));
    }

    void clear() noexcept { Wipe(); }
    void swap(BasicSecretText& other) noexcept { m_text.swap(other.m_text); }

    const char* c_str() const noexcept { return m_text.c_str(); }
    const char* data() const noexcept { return m_text.data(); }
    size_t size() const noexcept { return m_text.size(); }
    size_t length() const noexcept { return m_text.size(); }
    size_t capacity() const noexcept { return m_text.capacity(); }
    bool empty() const noexcept { return m_text.empty(); }
    char operator[](size_t at) const { return m_text[at]; }
    std::string_view View() const noexcept { return std::string_view(m_text.data(), m_text.size()); }
    const Storage& str() const noexcept { return m_text; }
    operator const Storage&() const noexcept { return m_text; }

    friend bool operator==(const BasicSecretText& a, const BasicSecretText& b) { return a.View() == b.View(); }
    friend bool operator==(const BasicSecretText& a, const char* b) { return a.View() == std::string_view(b); }
    friend bool operator==(const char* a, const BasicSecretText& b) { return b == a; }
    friend bool operator==(const BasicSecretText& a, const std::string& b) { return a.View() == std::string_view(b); }
    friend bool operator==(const std::string& a, const BasicSecretText& b) { return b == a; }
    friend bool operator!=(const BasicSecretText& a, const BasicSecretText& b) { return !(a == b); }
    friend bool operator!=(const BasicSecretText& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const BasicSecretText& b) { return !(b == a); }
    friend bool operator!=(const BasicSecretText& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const std::string& a, const BasicSecretText& b) { return !(b == a); }

private:
    void Wipe() noexcept { WipeSecretString(m_text); }

    bool Overlaps(const char* text) const noexcept
    {
        const char* begin = m_text.data();
        return text && std::less_equal<const char*>()(begin, text) &&
               std::less<const char*>()(text, begin + m_text.capacity() + 1);
    }

    // `fresh` holds the new text in a buffer of its own; the old buffer is
    // wiped before `fresh` takes it away and releases it.
    void Replace(Storage& fresh) noexcept
    {
        Wipe();
        m_text.swap(fresh);
    }

    void TakeOver(std::string& text)
    {
        if constexpr (std::is_same<Storage, std::string>::value) {
            Wipe();
            m_text = std::move(text);
        } else {
            Assign(text.data(), text.size());
        }
        WipeSecretString(text);
    }

    Storage m_text;
};

typedef BasicSecretText<std::allocator<char>> SecretText;
