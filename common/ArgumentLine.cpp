#include "common/ArgumentLine.h"

namespace {

const char c_quote = '"';
const char c_backslash = '\\';
const char c_blank = ' ';
const unsigned char c_firstPrintable = 0x20;
const unsigned char c_delete = 0x7f;

bool IsControl(unsigned char c) { return c < c_firstPrintable || c == c_delete; }

}  // namespace

std::string ArgumentLine::Quoted(const std::string& value) { return c_quote + value + c_quote; }

bool ArgumentLine::IsQuotable(const std::string& value)
{
    for (const unsigned char c : value)
        if (c == c_quote || c == c_backslash || IsControl(c))
            return false;
    return true;
}

bool ArgumentLine::IsPlainWord(const std::string& value)
{
    return !value.empty() && value.find(c_blank) == std::string::npos && IsQuotable(value);
}
