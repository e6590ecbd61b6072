#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/SecretText.h"

// How the older agent's owned texts are made and given back: new[] and
// delete[], since the derived agent fills the members with arrays of its own.
template <class T>
struct NewArrayAllocator {
    typedef T value_type;
    T* allocate(size_t n) { return new T[n]; }
    void deallocate(T* p, size_t) { delete[] p; }
};

// The owner of the older agent's owned texts. They stay plain char* members,
// because the derived agent reads and writes them and fills them with new[]
// arrays of its own; this holder names each member once and is the one place
// that frees them. A secret (a password, or a connect text that carries one)
// is wiped before it is freed. `Allocator` is NewArrayAllocator<char> for
// OwnedTexts; tests put in one that looks at every buffer as it is released
// (it is told the text's length, all that is known of an array the agent made).
template <class Allocator>
class BasicOwnedTexts {
public:
    struct Text {
        const char* name;  // the member's name, as a release is logged
        char** member;
        bool secret;
    };

    explicit BasicOwnedTexts(std::initializer_list<Text> texts) : m_texts(texts) {}
    // Frees what is still held, without telling anyone.
    ~BasicOwnedTexts()
    {
        for (const Text& text : m_texts)
            Free(text);
    }
    BasicOwnedTexts(const BasicOwnedTexts&) = delete;
    BasicOwnedTexts& operator=(const BasicOwnedTexts&) = delete;

    // Frees each held text in order and leaves its member null; `released`
    // hears the member's name just before. A second call finds nothing.
    void Release(const std::function<void(const char* name)>& released)
    {
        for (const Text& text : m_texts) {
            if (!*text.member)
                continue;
            released(text.name);
            Free(text);
        }
    }

    // A new[] copy of `text`, for an owned member.
    static char* Copy(const std::string& text)
    {
        char* copy = Allocator().allocate(text.size() + 1);
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }
    // Puts `text` (a new[] array or null) in place of `member`'s text and
    // frees the text it held; `text` may be made from the old one.
    static void Replace(char*& member, char* text)
    {
        char* old = member;
        member = text;
        if (old && old != text)
            Allocator().deallocate(old, std::strlen(old) + 1);
    }

private:
    static void Free(const Text& text)
    {
        char*& member = *text.member;
        if (!member)
            return;
        const size_t size = std::strlen(member) + 1;
        if (text.secret)
            WipeSecretBytes(member, size);
        Allocator().deallocate(member, size);
        member = nullptr;
    }

    std::vector<Text> m_texts;
};

typedef BasicOwnedTexts<NewArrayAllocator<char>> OwnedTexts;
