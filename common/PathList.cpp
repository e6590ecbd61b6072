#include "common/PathList.h"

std::vector<std::string> PathList::Entries(const std::string& list)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(c_separator, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string PathList::Join(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries)
        for (const std::string& piece : Entries(entry)) {
            if (!list.empty())
                list += c_separator;
            list += piece;
        }
    return list;
}
