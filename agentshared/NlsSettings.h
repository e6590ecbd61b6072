#pragma once

#include <cstddef>
#include <string>

// The national-language settings the agents give Oracle tools, from the
// configuration with fixed defaults.
class NlsSettings {
public:
    static const char* const c_defaultLang;        // "American_America.US7ASCII"
    static const char* const c_defaultDateFormat;  // "Mon DD YYYY HH24:MI:SS"
    // A setting is read into this many bytes, and the agents hand one out in
    // a buffer of this size (the terminator included).
    static constexpr size_t c_valueSize = 512;

    // Which value gave the answer.
    enum Source { eForSid, eGeneral, eDefault };

    // NLS_LANG: the SID's own value ("<sid>_NLS_LANG"), else "NLS_LANG", else
    // the default. An empty SID, or one holding a NUL, has no value of its own.
    static std::string Lang(const std::string& sid, Source& source);
    // The name of the SID's own NLS_LANG value.
    static std::string SidLangName(const std::string& sid);
    // NLS_DATE_FORMAT, else the default; `found` says whether it was configured.
    static std::string DateFormat(bool& found);
};
