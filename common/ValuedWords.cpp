/*
 * Answers how many words after a command-line word are its values, from a fixed table that gives
 * each such word its count and a Rule. Find walks the table in order and answers the first entry
 * that matches, either exactly or, for AnyCase, without regard to case. After takes that count,
 * lowers it to one under the RESTORE and -runcrosscheck rules, and caps it at the words left. Most
 * answers the table count alone, and Words lists the table.
 */
#include "common/ValuedWords.h"

#include <strings.h>

#include <cstring>

#include "common/SystemWords.h"

namespace {

// How a word's count of values is read.
enum class Rule {
    Exact,              // the word as it stands, case-sensitive
    AnyCase,            // compared without regard to case
    SecondUnlessPhase,  // the second value is none when it is c_phaseWord
    SecondIfScript,     // the second value only after a first c_scriptWord
};

struct Valued {
    const char* word;
    size_t values;
    Rule rule;
};

const char* const c_phaseWord = "-p";
const char* const c_scriptWord = "-script";

// clang-format off
const Valued c_valued[] = {
    {"-a",              1, Rule::Exact},
    {"-at",             1, Rule::Exact},
    {"-bal",            1, Rule::Exact},
    {"-bap",            1, Rule::Exact},
    {"-chg",            1, Rule::Exact},
    {"-cl",             1, Rule::Exact},
    {"-cn",             1, Rule::Exact},
    {"-d",              1, Rule::Exact},
    {"-hn",             1, Rule::Exact},
    {"-idxqh",          1, Rule::Exact},
    {"-ins",            1, Rule::Exact},
    {"-j",              1, Rule::Exact},
    {"-jm",             1, Rule::Exact},
    {systemword::c_jobTokenWord, 1, Rule::Exact},
    {"-lognumth",       1, Rule::Exact},
    {"-mav",            1, Rule::Exact},
    {systemword::c_mainHostWord, 1, Rule::Exact},
    {"-ms",             1, Rule::Exact},
    {"-numstreams",     1, Rule::Exact},
    {"-oscAppId",       1, Rule::Exact},
    {c_phaseWord,       1, Rule::Exact},
    {"-pm",             1, Rule::Exact},
    {"-qh",             1, Rule::Exact},
    {"-rac",            1, Rule::Exact},
    {"-racins",         1, Rule::Exact},
    {"-racOne",         1, Rule::Exact},
    {"-rap",            1, Rule::Exact},
    {"-rcp",            1, Rule::Exact},
    {"-selonline",      1, Rule::Exact},
    {"-sequence",       1, Rule::Exact},
    {"-sid",            1, Rule::Exact},
    {"-snapJID",        1, Rule::Exact},
    {"-spaceth",        1, Rule::Exact},
    {"-startTime",      1, Rule::Exact},
    {"-subTaskId",      1, Rule::Exact},
    {"-t",              1, Rule::Exact},
    {"-taskId",         1, Rule::AnyCase},
    {"-vh",             1, Rule::Exact},
    {"-vm",             1, Rule::Exact},
    {"RESTORE",         2, Rule::SecondUnlessPhase},
    {"SAPRESTORE",      2, Rule::Exact},
    {"-runcrosscheck",  2, Rule::SecondIfScript},
};
// clang-format on

const char* WordAt(const char* const* words, size_t at) { return words[at] ? words[at] : ""; }

// Callers never hand it null, because WordAt and Most read a null word as an empty one first.
const Valued* Find(const char* word)
{
    for (const Valued& valued : c_valued) {
        const bool same =
            valued.rule == Rule::AnyCase ? strcasecmp(word, valued.word) == 0 : std::strcmp(word, valued.word) == 0;
        if (same)
            return &valued;
    }
    return nullptr;
}

}  // namespace

size_t ValuedWords::After(const char* const* words, size_t count, size_t at)
{
    // An index past the end takes no values, and this check also keeps count - at - 1 below from
    // wrapping.
    if (at >= count)
        return 0;
    const Valued* valued = Find(WordAt(words, at));
    if (!valued)
        return 0;
    const size_t left = count - at - 1;
    size_t values = valued->values;
    // Example: {"RESTORE", "J1", "-p"}, count 3, at 0: left is 2 and words[2] is "-p", so values
    // drops from 2 to 1.
    if (valued->rule == Rule::SecondUnlessPhase && left >= 2 && std::strcmp(WordAt(words, at + 2), c_phaseWord) == 0)
        values = 1;
    // With no word after it, -runcrosscheck drops to 1, and the cap below then answers 0.
    if (valued->rule == Rule::SecondIfScript && (left < 1 || std::strcmp(WordAt(words, at + 1), c_scriptWord) != 0))
        values = 1;
    // Example: "SAPRESTORE" as the last word but one has left 1, so it answers 1, not 2.
    return values < left ? values : left;
}

size_t ValuedWords::Most(const char* word)
{
    const Valued* valued = Find(word ? word : "");
    return valued ? valued->values : 0;
}

std::vector<const char*> ValuedWords::Words()
{
    std::vector<const char*> words;
    // The table's own pointers, in table order.
    for (const Valued& valued : c_valued)
        words.push_back(valued.word);
    return words;
}
