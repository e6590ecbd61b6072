#pragma once

#include <string>

// The values of a line of words that another process, or this library later,
// splits with the utility library's CommandLineToArgv: blanks (and tabs, for a
// splitter that takes them) end a word, a double quote opens a quoted part,
// and inside one "\\" stands for a backslash and "\"" for a quote. Whatever is
// composed here splits back into exactly the values it was made from, so no
// value can end its own word early and make the rest of it read as options.
class ArgumentLine {
public:
    // The text that stands between a value's double quotes: every backslash
    // and quote escaped, so that nothing in the value closes the quote. A
    // value is a C text: it ends at its first NUL.
    static std::string Escaped(const std::string& value);
    // The value as one quoted word.
    static std::string Quoted(const std::string& value);
    // True when the value, placed without quotes, splits back as one word
    // equal to it: not empty, no blank, double quote or control character
    // (a tab or line break would end the word or the line).
    static bool IsPlainWord(const std::string& value);
};
