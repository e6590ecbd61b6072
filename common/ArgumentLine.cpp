/*
 * Checks values against the quoting rules by scanning their bytes; IsPlainWord builds on
 * IsQuotable and adds only the non-empty and no-blank tests.
 */
#include "common/ArgumentLine.h"

#include "host/AsciiControl.h"

namespace {

const char c_quote = '"';
const char c_backslash = '\\';
const char c_blank = ' ';
}  // namespace

std::string ArgumentLine::Quoted(const std::string& value) { return c_quote + value + c_quote; }

bool ArgumentLine::IsQuotable(const std::string& value)
{
    // Bytes are read unsigned, so those above 127 reach IsControl as 128 to 255 rather than as
    // negative values.
    for (const unsigned char c : value)
        if (c == c_quote || c == c_backslash || ascii::IsControl(c))
            return false;
    return true;
}

bool ArgumentLine::IsPlainWord(const std::string& value)
{
    return !value.empty() && value.find(c_blank) == std::string::npos && IsQuotable(value);
}
