#include "common/SystemName.h"

namespace {

const char c_nul = '\0';
const char* const c_shownNul = "\\x00";

}  // namespace

bool SystemName::IsWhole(const std::string& name) { return name.find(c_nul) == std::string::npos; }

std::string SystemName::Shown(const std::string& name)
{
    std::string shown;
    for (const char c : name) {
        if (c == c_nul)
            shown += c_shownNul;
        else
            shown += c;
    }
    return shown;
}
