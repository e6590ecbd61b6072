#include "agentshared/CommandIdText.h"

#include <cctype>
#include <cstring>

#include "host/SystemName.h"

namespace {

const char c_fieldSeparator = ',';
const char* const c_blanks = " \t\r\n";
const char* const c_idPunctuation = "_$#.-";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(c_blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(c_blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool CommandIdText::ParseSessionAnswer(const std::string& answer, SessionAnswer& parsed)
{
    const std::string bounded = answer.substr(0, c_maxAnswer);
    const std::string row = bounded.substr(0, bounded.find('\n'));
    std::string fields[3];
    size_t count = 0;
    size_t start = 0;
    // Only the first three fields are used; a longer row is not split further.
    while (count < 3) {
        const size_t comma = row.find(c_fieldSeparator, start);
        const size_t end = (comma == std::string::npos || count == 2) ? row.size() : comma;
        fields[count++] = Trim(row.substr(start, end - start));
        if (end == row.size())
            break;
        start = end + 1;
    }
    if (count < 2)
        return false;
    parsed.pid = fields[1];
    parsed.host = count > 2 ? fields[2] : std::string();
    // A host field that itself holds commas keeps only its first part.
    const size_t comma = parsed.host.find(c_fieldSeparator);
    if (comma != std::string::npos)
        parsed.host = Trim(parsed.host.substr(0, comma));
    return true;
}

std::string CommandIdText::Compose(std::string prefix, std::string pid, bool& dropped)
{
    dropped = false;
    if (prefix.size() + pid.size() > c_shortLimit && pid.size() <= c_shortLimit) {
        const size_t keep = c_shortLimit - pid.size();
        if (keep == 0) {
            pid.clear();
            dropped = true;
        } else {
            prefix.resize(keep);
        }
    }
    return prefix + "_" + pid;
}

bool CommandIdText::IsSafe(const std::string& id, size_t maxLength)
{
    if (id.empty() || id.size() > maxLength || id[0] == '-' || id.find("..") != std::string::npos || id == ".")
        return false;
    // strchr below finds a NUL too (the punctuation's terminator), and cut at
    // it the id would be another session's.
    if (!SystemName::IsWhole(id))
        return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && !std::strchr(c_idPunctuation, c))
            return false;
    return true;
}
