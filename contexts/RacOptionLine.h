#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The agent option line of a RAC node, read word by word as a command line is
// split when it is run (the platform's CommandLineToArgv with
// c_optionLineSeparators): blanks and tabs end a word outside double quotes, a
// double quote opens or closes a quoted part, inside one \" stands for a quote
// and \\ for a backslash, and every other character, line breaks included,
// belongs to the word.
namespace racutil {

extern const char* const c_optionLineSeparators;

// How many of the words after words[at] are its values, by the table every
// reader of an agent's command line walks it by (ValuedWords), whatever they
// are (a value "-j" is no option); never more than there are.
size_t ValuesAfter(const std::vector<std::string>& words, size_t at);

// Where the value of an option stands in an option line: the first word that
// splits to the option (" -j " names "-j"), is not the line's first word and
// is not another option's value, and its value, the next word (quotes and
// all).
// False when the line has no such option or the option has no value.
struct OptionValue {
    size_t optionPos = 0;  // the separator before the option word
    size_t valuePos = 0;   // first character of the value word
    size_t valueEnd = 0;   // one past its last character
};
bool FindOptionValue(const std::string& line, const std::string& option, OptionValue& found);

}  // namespace racutil
