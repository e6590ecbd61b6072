/*
 * Trims the characters of a set from both ends. A null set leaves the text alone, and a text made
 * only of set characters becomes empty.
 */
#include "util/FXString.h"

void FXString::Trim(std::string& text, const char* set)
{
    if (!set)
        return;
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(set);
    text = text.substr(first, last - first + 1);
}
