/*
 * Reads a command-line word as a whole decimal number: WordNumber64 has strtoll parse it and
 * refuses a word with no digits, trailing characters or overflow, and WordNumber32 also refuses
 * one outside int.
 */
#include "common/WordNumber.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool WordNumber64(const char* word, long long& value)
{
    if (!word)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(word, &end, 10);
    // Without digits strtoll leaves `end` at the word (and answers 0).
    if (end == word || *end != '\0' || errno == ERANGE)
        return false;
    value = read;
    return true;
}

bool WordNumber32(const char* word, int& value)
{
    long long read = 0;
    if (!WordNumber64(word, read) || read > INT_MAX || read < INT_MIN)
        return false;
    value = static_cast<int>(read);
    return true;
}
