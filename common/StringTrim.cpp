/*
 * Strips ASCII white space (space, tab, line feed, vertical tab, form feed, carriage return) from
 * a string's start, its end or both; each input is a copy, so out may be the caller's own string.
 */
#include "common/StringTrim.h"

namespace {

bool IsWhiteSpace(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

}  // namespace

void StringTrimLeft(std::string in, std::string& out)
{
    size_t start = 0;
    while (start < in.size() && IsWhiteSpace(in[start]))
        ++start;
    out = in.substr(start);
}

void StringTrimRight(std::string in, std::string& out)
{
    size_t end = in.size();
    // An all-blank text stops at zero and gives an empty result.
    while (end > 0 && IsWhiteSpace(in[end - 1]))
        --end;
    out = in.substr(0, end);
}

void StringTrim(std::string in, std::string& out)
{
    std::string left;
    StringTrimLeft(std::move(in), left);
    StringTrimRight(std::move(left), out);
}
