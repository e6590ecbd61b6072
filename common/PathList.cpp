#include "common/PathList.h"

bool PathList::IsEntry(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    for (const char byte : folder) {
        const unsigned char code = static_cast<unsigned char>(byte);
        if (byte == c_separator || code < 0x20 || code == 0x7f)
            return false;
    }
    return true;
}

std::vector<std::string> PathList::Entries(const std::string& list)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(c_separator, start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        if (IsEntry(entry))
            entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

std::string PathList::Join(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        if (!IsEntry(entry))
            continue;
        if (!list.empty())
            list += c_separator;
        list += entry;
    }
    return list;
}
