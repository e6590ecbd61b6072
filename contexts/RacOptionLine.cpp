#include "contexts/RacOptionLine.h"

#include <cstring>
#include <vector>

#include "common/ValuedWords.h"

namespace racutil {

const char* const c_optionLineSeparators = " \t";

namespace {

const char c_quote = '"';
const char c_backslash = '\\';

bool IsSeparator(char c) { return c != '\0' && std::strchr(c_optionLineSeparators, c) != nullptr; }

// One word as the splitter reads it: its span in the line and its text.
struct Word {
    size_t start;
    size_t end;
    std::string text;
};

// A line is a C text to whoever runs it: it ends at a NUL.
std::vector<Word> Split(const std::string& line)
{
    std::vector<Word> words;
    const size_t size = std::strlen(line.c_str());
    size_t at = 0;
    while (at < size) {
        if (IsSeparator(line[at])) {
            ++at;
            continue;
        }
        Word word{at, at, std::string()};
        bool quoted = false;
        for (; at < size && (quoted || !IsSeparator(line[at])); ++at) {
            const char c = line[at];
            if (quoted && c == c_backslash && at + 1 < size &&
                (line[at + 1] == c_quote || line[at + 1] == c_backslash)) {
                word.text += line[++at];
            } else if (c == c_quote) {
                quoted = !quoted;
            } else {
                word.text += c;
            }
        }
        word.end = at;
        words.push_back(word);
    }
    return words;
}

}  // namespace

size_t ValuesAfter(const std::vector<std::string>& words, size_t at)
{
    // A word's values depend on no word past its most values.
    const char* window[1 + ValuedWords::c_mostValues];
    size_t count = 0;
    for (size_t i = at; i < words.size() && count < sizeof(window) / sizeof(window[0]); ++i)
        window[count++] = words[i].c_str();
    return ValuedWords::After(window, count, 0);
}

bool FindOptionValue(const std::string& line, const std::string& option, OptionValue& found)
{
    std::string bare = option;
    bare.erase(0, bare.find_first_not_of(c_optionLineSeparators));
    bare.erase(bare.find_last_not_of(c_optionLineSeparators) + 1);
    const std::vector<Word> words = Split(line);
    std::vector<std::string> texts;
    for (const Word& word : words)
        texts.push_back(word.text);
    for (size_t i = 0; i < words.size(); i += 1 + ValuesAfter(texts, i)) {
        // The first word has no blank before it, and so is not the option
        // text (" -j ") the callers look for.
        if (words[i].text != bare || words[i].start == 0)
            continue;
        if (ValuesAfter(texts, i) == 0)
            return false;
        found.optionPos = words[i].start - 1;
        found.valuePos = words[i + 1].start;
        found.valueEnd = words[i + 1].end;
        return true;
    }
    return false;
}

}  // namespace racutil
