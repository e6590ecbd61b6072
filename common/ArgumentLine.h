#pragma once

#include <string>

// The values of a line of words that another process, or this library later,
// splits: blanks (and tabs, for a splitter that takes them) end a word and a
// double quote opens or closes a quoted part. Splitters differ in what a
// backslash does, before a quote or anywhere, so no value holds a backslash
// or a double quote and nothing is escaped: whatever is composed here splits
// back into exactly the values it was made from under any splitter that
// honours double quotes, and no value can end its own word early and make the
// rest of it read as options.
class ArgumentLine {
public:
    // The value as one quoted word: between double quotes, nothing escaped.
    // Only for a value that IsQuotable.
    static std::string Quoted(const std::string& value);
    // True when the value, between double quotes, splits back as itself: no
    // double quote, backslash or control character (a NUL would end the
    // line, a tab or line break the word or the line for some splitters).
    static bool IsQuotable(const std::string& value);
    // True when the value, placed without quotes, splits back as one word
    // equal to it: quotable, not empty, and no blank.
    static bool IsPlainWord(const std::string& value);
};
