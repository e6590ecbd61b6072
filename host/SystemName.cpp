/*
 * Checks on names before they reach the system: for an embedded NUL, for any ASCII control byte,
 * and for a name that is one plain folder entry.
 */
#include "host/SystemName.h"

#include "host/AsciiControl.h"

namespace {

const char c_nul = '\0';

}  // namespace

bool SystemName::IsWhole(const std::string& name) { return name.find(c_nul) == std::string::npos; }

bool SystemName::HoldsControl(const std::string& text)
{
    for (const char c : text)
        if (ascii::IsControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

bool SystemName::IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." && !HoldsControl(name);
}
