#include "legacy/OraAgentBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agentshared/AgentWords.h"
#include "agentshared/NlsSettings.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraToolEnvironment.h"
#include "agentshared/ShownFirstError.h"
#include "common/PathList.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/HostFolders.h"
#include "host/HostUsers.h"
#include "tav/KYPassword.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_dateFormatVariable;
using agentword::c_nlsLangVariable;

const char* const c_nlsTag = "::GetNlsLang";
const char* const c_dateTag = "::GetNlsDateFormat";
const char* const c_fillTag = "OraAgentBase::FillUnixEnv";
const char* const c_decryptTag = "::DecryptThePassword";
const char* const c_ownerTag = "OraAgentBase::GetOracleUserName";

const size_t c_nlsSize = NlsSettings::c_valueSize;
// The process's LD_LIBRARY_PATH is read this far.
const size_t c_libraryPathSize = 1024;
const size_t c_passwordCapacity = OraConnectString::c_passwordSize - 1;
const char* const c_oratabLeaf = "/oratab";

std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// The older tools find the product's libraries and both of the home's library
// directories after whatever path the agent was started with, split as the
// loader splits it, less its empty and relative entries (the loader would read
// them from the tools' current folder) and those it would not read as written
// (PathList). A home that is not one such folder adds no entry.
std::string LegacyLibraryPath(const std::string& current, const std::string& base, const std::string& home)
{
    std::vector<std::string> entries = PathList::Entries(current);
    entries.insert(entries.end(), {base, base + "64"});
    if (PathList::IsEntry(home))
        entries.insert(entries.end(), {home + "/lib64", home + "/lib"});
    return PathList::Join(entries);
}

}  // namespace

int OraAgentBase::GetNlsLang(char* buffer, const char* sid)
{
    // The caller may hand in the agent's own SID: the copy is made before the
    // text it replaces is released.
    if (sid && sid != m_oraSID) {
        OwnedTexts::Replace(m_oraSID, OwnedTexts::Copy(sid));
    }
    const std::string oraSid = TextOf(m_oraSID);
    ORA_DEBUG_LVL(Ev(), c_nlsTag, 2, "oraSid == %s", oraSid);
    NlsSettings::Source source = NlsSettings::eDefault;
    const std::string lang = NlsSettings::Lang(oraSid, source);
    if (source == NlsSettings::eForSid) {
        ORA_DEBUG(Ev(), c_nlsTag, "NLS_LANG Registry Key %s s set to %s", NlsSettings::SidLangName(oraSid), lang);
    } else {
        ORA_ERROR(Ev(), c_nlsTag, "fetching registry key NLS_LANG");
        if (source == NlsSettings::eGeneral)
            ORA_DEBUG(Ev(), c_nlsTag, "NLS_LANG Registry Key  set to %s", lang);
        else
            ORA_DEBUG(Ev(), c_nlsTag, "registry key NLS_LANG not set therefore setting NLS_LANG to %s", lang);
    }
    std::snprintf(buffer, c_nlsSize, "%s", lang.c_str());
    return 0;
}

int OraAgentBase::GetNlsDateFormat(char* buffer)
{
    bool found = false;
    const std::string format = NlsSettings::DateFormat(found);
    if (found)
        ORA_DEBUG(Ev(), c_dateTag, "NLS_DATE_FORMAT Registry Key %s s set to %s", c_dateFormatVariable, format);
    std::snprintf(buffer, c_nlsSize, "%s", format.c_str());
    return 0;
}

int OraAgentBase::FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome,
                              const char* oraOSUser)
{
    typedef OraToolEnvironment E;
    // Taken before GetNlsLang, which may replace the agent's SID that `sid` points at.
    const bool given = sid && oracleHome && oraOSUser;
    std::string useSid = TextOf(sid);
    std::string home = TextOf(oracleHome);
    std::string user = TextOf(oraOSUser);
    char nlsLang[c_nlsSize] = {};
    char dateFormat[c_nlsSize] = {};
    GetNlsLang(nlsLang, sid);
    GetNlsDateFormat(dateFormat);
    if (!given) {
        useSid = TextOf(m_oraSID);
        home = TextOf(m_oraHome);
        user = TextOf(m_oraUser);
    }
    std::string failure;
    const E::Entries entries{home, useSid, nlsLang, user, TextOf(m_oraTnsAdmin)};
    const E::Fill filled =
        E::FillLists(Ev(), c_fillTag, names, values, entries, c_libraryPathSize, &LegacyLibraryPath, failure);
    if (filled == E::eNoInstallDir)
        return -1;
    if (filled != E::eFilled)
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());

    if (!E::Set(c_nlsLangVariable, nlsLang, failure))
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());
    ORA_DEBUG_LVL(Ev(), c_fillTag, 2, "SETENVIRONMENTVARIABLE(NLS_DATE_FORMAT=%s)", dateFormat);
    if (!E::Set(c_dateFormatVariable, dateFormat, failure))
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());
    E::SetSqlPath(Ev(), c_fillTag);
    return 0;
}

int OraAgentBase::DecryptThePassword(char* password, wchar_t* widePassword)
{
    KYPassword codec(0);
    if (widePassword)
        return ORA_FIRST_ERR(*this, c_decryptTag, true, "Error: This case must be only for NT!");
    char plain[OraConnectString::c_passwordSize] = {};
    const bool ok = password && codec.decrypt(password, plain, c_passwordCapacity);
    if (ok)
        std::memcpy(password, plain, std::strlen(plain) + 1);
    OraConnectString::Wipe(plain, sizeof plain);
    if (!ok)
        return ORA_FIRST_ERR(*this, c_decryptTag, true, "KYPassword.decrypt() failed");
    return 0;
}

int GetOracleUserName(char* name, int limit, EvEvent* event)
{
    EvEvent fallback;
    EvEvent& ev = event ? *event : fallback;
    const std::string path = HostFolders::ConfigDir() + c_oratabLeaf;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ORA_DEBUG(ev, c_ownerTag, "Failed to open file %s", path);
        return -1;
    }
    int result = -1;
    struct stat info;
    HostUser owner;
    if (::fstat(fd, &info) != 0) {
        ORA_DEBUG(ev, c_ownerTag, "Failed to get owner id for  file %s", path);
    } else if (!HostUsers::ById(info.st_uid, owner)) {
        ORA_DEBUG(ev, c_ownerTag, "Failed to get owner name for id %d ", static_cast<int>(info.st_uid));
    } else {
        if (name && limit > 0) {
            // A name that does not fit is no name: a cut one would be another user.
            if (owner.name.size() < static_cast<size_t>(limit))
                std::memcpy(name, owner.name.c_str(), owner.name.size() + 1);
            else
                name[0] = '\0';
        }
        result = 0;
    }
    ::close(fd);
    return result;
}
