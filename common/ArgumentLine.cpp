#include "common/ArgumentLine.h"

namespace {

const char c_quote = '"';
const char c_escape = '\\';
const unsigned char c_firstPrintable = 0x20;
const unsigned char c_delete = 0x7f;

bool IsControl(unsigned char c) { return c < c_firstPrintable || c == c_delete; }

}  // namespace

std::string ArgumentLine::Escaped(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\0')
            break;
        if (c == c_quote || c == c_escape)
            out += c_escape;
        out += c;
    }
    return out;
}

std::string ArgumentLine::Quoted(const std::string& value) { return c_quote + Escaped(value) + c_quote; }

bool ArgumentLine::IsPlainWord(const std::string& value)
{
    if (value.empty())
        return false;
    for (const unsigned char c : value)
        if (c == ' ' || c == c_quote || IsControl(c))
            return false;
    return true;
}
