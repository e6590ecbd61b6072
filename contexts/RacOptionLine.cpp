#include "contexts/RacOptionLine.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace racutil {

const char* const c_optionLineSeparators = " \t";

namespace {

const char c_quote = '"';
const char c_backslash = '\\';

// The words after which the agents' option readers take the next word as a
// value, exact and case-sensitive; c_anyCaseValued compared without regard to
// case.
const char* const c_valued[] = {
    "-a",   "-at",      "-bal",     "-bap",       "-chg",       "-cl",     "-cn",  "-d",   "-hn",         "-idxqh",
    "-ins", "-j",       "-jm",      "-jt",        "-lognumth",  "-mav",    "-mhn", "-ms",  "-numstreams", "-oscAppId",
    "-p",   "-pm",      "-qh",      "-rac",       "-racins",    "-racOne", "-rap", "-rcp", "-selonline",  "-sequence",
    "-sid", "-snapJID", "-spaceth", "-startTime", "-subTaskId", "-t",      "-vh",  "-vm",
};
const char* const c_anyCaseValued[] = {"-taskId"};
// Job words with values of their own.
const char* const c_restoreWord = "RESTORE";
const char* const c_sapRestoreWord = "SAPRESTORE";
const char* const c_phaseWord = "-p";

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
    const std::string& word = words[at];
    const size_t left = words.size() - at - 1;
    size_t values = 0;
    if (word == c_sapRestoreWord)
        values = 2;
    else if (word == c_restoreWord)  // the job id, then a task's job id unless "-p" follows
        values = left >= 2 && words[at + 2] != c_phaseWord ? 2 : 1;
    for (const char* valued : c_valued)
        if (word == valued)
            values = 1;
    for (const char* valued : c_anyCaseValued)
        if (strcasecmp(word.c_str(), valued) == 0)
            values = 1;
    return values < left ? values : left;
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
