/*
 * Looks up the NLS_LANG and date-format settings in the registry and falls back to fixed defaults
 * when a name is refused or has no value. The callers learn which source answered, through
 * `source` for NLS_LANG and `found` for the date format.
 */
#include "agentshared/NlsSettings.h"

#include "agentshared/AgentWords.h"
#include "host/SystemName.h"
#include "registry/Registry.h"

const char* const NlsSettings::c_defaultLang = "American_America.US7ASCII";
const char* const NlsSettings::c_defaultDateFormat = "Mon DD YYYY HH24:MI:SS";

namespace {

// Answers false when SystemName::IsWhole refuses the name or the registry lookup answers non-zero.
// The zero-filled buffer is c_valueSize bytes, so `value` gets the text up to its first NUL.
bool Read(const std::string& name, std::string& value)
{
    if (!SystemName::IsWhole(name))
        return false;
    char buffer[NlsSettings::c_valueSize] = {};
    if (GetRegistryItemValue(name.c_str(), buffer, sizeof buffer, nullptr, false, nullptr) != 0)
        return false;
    value = buffer;
    return true;
}

}  // namespace

// `source` is set on every path. For sid "ORCL", "ORCL_NLS_LANG" is tried first, then the general
// NLS_LANG, then c_defaultLang.
std::string NlsSettings::Lang(const std::string& sid, Source& source)
{
    std::string value;
    if (!sid.empty()) {
        if (Read(SidLangName(sid), value)) {
            source = eForSid;
            return value;
        }
    }
    if (Read(agentword::c_nlsLangVariable, value)) {
        source = eGeneral;
        return value;
    }
    source = eDefault;
    return c_defaultLang;
}

std::string NlsSettings::SidLangName(const std::string& sid)
{
    // Built whole: a name cut to a buffer would read another instance's setting.
    return sid + '_' + agentword::c_nlsLangVariable;
}

std::string NlsSettings::DateFormat(bool& found)
{
    std::string value;
    found = Read(agentword::c_dateFormatVariable, value);
    return found ? value : std::string(c_defaultDateFormat);
}
