#include "common/PathList.h"

#include <cstring>

#include "host/AsciiControl.h"

namespace {

// The loader, as any reader of a list of folders, reads an empty entry as the
// current folder and a relative one from the current folder of the program.
const char* const c_empty = "it is empty: in a list of folders, the current folder";
const char* const c_relative = "it is not an absolute path: in a list of folders, a folder below the current one";
// The loader splits LD_LIBRARY_PATH at both separators (the shell and SQL*Plus
// their lists at ":"): either one turns the entry into two folders, the
// second relative or of somebody else's choosing.
const char* const c_colon = "it holds \":\", which splits a list of folders";
const char* const c_semicolon = "it holds \";\", at which the loader splits a list of folders";
// A NUL ends the value where the tool reads it, and a loader that splits at a
// line break (musl's) reads two folders; no other control byte names a
// folder anybody means.
const char* const c_control = "it holds a control byte";
// Where the loader splits a list.
const char* const c_splitAt = ":;";

// What the loader replaces, written "$NAME" or "${NAME}", before it splits:
// each leads the entry to a folder that depends on the program loaded, not
// on what was written.
struct Replaced {
    const char* name;
    const char* refusal;
};
const Replaced c_replaced[] = {
    {"ORIGIN", "it holds $ORIGIN, which the loader replaces with the folder of the program it loads for"},
    {"LIB", "it holds $LIB, which the loader replaces with the name of its own library folder"},
    {"PLATFORM", "it holds $PLATFORM, which the loader replaces with the name of the processor"},
};

// A byte that continues a name: "$LIBX" or "$ORIGIN_2" is no replacement, and
// the loader leaves it as written.
bool NameByte(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_';
}

// What the loader replaces at the "$" before `at`, by the broadest rule a
// loader applies (any byte that ends the name, not only "/" or the end, as
// older loaders had it); null when it leaves the "$" as written.
const char* ReplacedAt(const std::string& folder, size_t at)
{
    const bool braced = at < folder.size() && folder[at] == '{';
    const size_t name = braced ? at + 1 : at;
    for (const Replaced& replaced : c_replaced) {
        const size_t length = std::strlen(replaced.name);
        if (folder.compare(name, length, replaced.name) != 0)
            continue;
        const size_t after = name + length;
        const bool ends =
            braced ? after < folder.size() && folder[after] == '}' : after == folder.size() || !NameByte(folder[after]);
        if (ends)
            return replaced.refusal;
    }
    return nullptr;
}

}  // namespace

const char* PathList::Refusal(const std::string& folder)
{
    if (folder.empty())
        return c_empty;
    if (folder[0] != '/')
        return c_relative;
    for (size_t at = 0; at < folder.size(); ++at) {
        const char byte = folder[at];
        if (ascii::IsControl(static_cast<unsigned char>(byte)))
            return c_control;
        if (byte == ':')
            return c_colon;
        if (byte == ';')
            return c_semicolon;
        if (byte == '$')
            if (const char* replaced = ReplacedAt(folder, at + 1))
                return replaced;
    }
    return nullptr;
}

std::vector<std::string> PathList::Entries(const std::string& list)
{
    // The separators cannot stand in a name the loader replaces, so each
    // piece is judged as the loader reads it whatever the others hold.
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(c_splitAt, start);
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
