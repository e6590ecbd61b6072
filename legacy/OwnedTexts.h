#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The owner of the older agent's owned texts. They stay plain char* members,
// because the derived agent reads and writes them and fills them with new[]
// arrays of its own; this holder names each member once and is the one place
// that frees them. A secret (a password, or a connect text that carries one)
// is wiped before it is freed.
class OwnedTexts {
public:
    struct Text {
        const char* name;  // the member's name, as a release is logged
        char** member;
        bool secret;
    };

    explicit OwnedTexts(std::initializer_list<Text> texts);
    // Frees what is still held, without telling anyone.
    ~OwnedTexts();
    OwnedTexts(const OwnedTexts&) = delete;
    OwnedTexts& operator=(const OwnedTexts&) = delete;

    // Frees each held text in order and leaves its member null; `released`
    // hears the member's name just before. A second call finds nothing.
    void Release(const std::function<void(const char* name)>& released);

    // A new[] copy of `text`, for an owned member.
    static char* Copy(const std::string& text);
    // Puts `text` (a new[] array or null) in place of `member`'s text and
    // frees the text it held; `text` may be made from the old one.
    static void Replace(char*& member, char* text);

private:
    static void Free(const Text& text);

    std::vector<Text> m_texts;
};
