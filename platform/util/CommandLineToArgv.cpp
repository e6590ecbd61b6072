/*
 * Scans the line once, character by character, tracking whether a word is under way and whether a
 * quote is open, and collects words in a vector. It then packs the pointer array and every word's
 * text into one malloc block.
 */
#include "util/CommandLineToArgv.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// NUL is excluded because strchr would find the set's own terminator.
bool IsSeparator(char c, const char* separators) { return c != '\0' && std::strchr(separators, c) != nullptr; }

bool Collapses(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char** CommandLineToArgv(const char* line, int* count, const char* separators)
{
    if (count)
        *count = 0;
    if (!line || !count || !separators)
        return nullptr;

    std::vector<std::string> words;
    std::string word;
    // This flag lets `""` produce an empty word even though no character was added.
    bool inWord = false;  // a word (possibly empty) is under way
    bool quoted = false;
    const char* p = line;
    for (; *p; ++p) {
        const char c = *p;
        if (quoted) {
            // Reading p[1] stays inside the line, because *p is not NUL and so p[1] is at worst
            // the terminator.
            if (c == '\\' && (p[1] == '"' || p[1] == '\\')) {
                word += p[1];
                ++p;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            inWord = true;
            continue;
        }
        if (IsSeparator(c, separators)) {
            if (Collapses(c)) {
                if (inWord) {
                    words.push_back(word);
                    word.clear();
                    inWord = false;
                }
            } else {
                // An exact delimiter: the text before it is a word, even an empty one.
                words.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        word += c;
        inWord = true;
    }
    // A line that ends on an exact delimiter ("a,") has an empty last word.
    const bool endsOnDelimiter = p != line && IsSeparator(p[-1], separators) && !Collapses(p[-1]) && !quoted;
    if (inWord || endsOnDelimiter)
        words.push_back(word);

    // One block: the pointer array, then the words.
    size_t bytes = (words.size() + 1) * sizeof(char*);
    for (const auto& w : words)
        bytes += w.size() + 1;
    char** argv = static_cast<char**>(std::malloc(bytes));
    if (!argv)
        return nullptr;
    // The word texts start right after the NULL that ends the pointer array.
    char* text = reinterpret_cast<char*>(argv + words.size() + 1);
    for (size_t i = 0; i < words.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, words[i].c_str(), words[i].size() + 1);
        text += words[i].size() + 1;
    }
    argv[words.size()] = nullptr;
    *count = static_cast<int>(words.size());
    return argv;
}
