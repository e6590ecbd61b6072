#include "common/WordNumber.h"

#include <climits>
#include <cstdlib>

long long WordNumber64(const char* word) { return word ? std::strtoll(word, nullptr, 10) : 0; }

int WordNumber32(const char* word)
{
    const long long value = WordNumber64(word);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
