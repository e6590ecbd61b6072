#pragma once

#include <cstddef>
#include <vector>

// The words of an agent's command line that take the words after them as
// their values, and how many: the one table by which every reader of such a
// line walks it (the context factory, both agents' option readers, the
// start-up's control-host scan, a RAC node's option line). A reader that
// does not take a word still steps over the word's values, so a value is
// never read as a word of its own, whatever it says ("BACKUP", "-j", "-hn").
class ValuedWords {
public:
    // The most values a word takes; how many it takes depends on no word
    // further on.
    static constexpr size_t c_mostValues = 2;

    // How many of the words after words[at] are its values, never more than
    // there are: one for an option that takes a value; for "RESTORE" the job
    // id and, unless "-p" follows it, the task's job id; two for
    // "SAPRESTORE"; for "-runcrosscheck" one, and the script after a value
    // "-script". A null word reads as an empty one.
    static size_t After(const char* const* words, size_t count, size_t at);

    // The most values `word` takes (0 for a word that takes none).
    static size_t Most(const char* word);
    // Every word of the table, in its order.
    static std::vector<const char*> Words();
};
