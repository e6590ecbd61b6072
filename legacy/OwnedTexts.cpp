/*
 * Frees a fixed list of named char* members that hold new[] arrays, wiping the secret ones before
 * delete[]. Release reports each held member's name just before freeing it, and the destructor
 * silently frees whatever is left.
 */
#include "legacy/OwnedTexts.h"

#include <cstring>

#include "agentshared/OraConnectString.h"

OwnedTexts::OwnedTexts(std::initializer_list<Text> texts) : m_texts(texts) {}

OwnedTexts::~OwnedTexts()
{
    for (const Text& text : m_texts)
        Free(text);
}

void OwnedTexts::Release(const std::function<void(const char* name)>& released)
{
    for (const Text& text : m_texts) {
        if (!*text.member)
            continue;
        released(text.name);
        Free(text);
    }
}

char* OwnedTexts::Copy(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void OwnedTexts::Replace(char*& member, char* text)
{
    char* old = member;
    member = text;
    // Replacing a member with its own pointer keeps the array rather than freeing what the member
    // now holds.
    if (old != text)
        delete[] old;
}

void OwnedTexts::Free(const Text& text)
{
    char*& member = *text.member;
    if (!member)
        return;
    if (text.secret)
        OraConnectString::Wipe(member, std::strlen(member));
    delete[] member;
    // Nulling the member stops the destructor from freeing it a second time after Release.
    member = nullptr;
}
