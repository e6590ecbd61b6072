/*
 * Adds one entry per RAC node to the OSC backup script cache kept by the base context, and reads
 * those entries back. PopulateOSCBackupCacheFromContext runs the base method first. It adds
 * entries only when that succeeds and there are at least two nodes. Each entry holds the SID, TNS
 * service, client name, mangled host, client id and OS user; the first node's connect user and
 * password go in the cache once. PopulateContextFromOSCBackupCache rebuilds m_racInstances from
 * those entries and fills the shared fields from m_oraProp. For an entry whose client name matches
 * the local client, it rewrites the host option in the cached command line and RMAN script, and
 * copies that node's SID, service and OS user into m_oraProp.
 */
#include "contexts/RacContext.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/ShownFormat.h"
#include "common/SystemWords.h"
#include "info/KYPI_Focus.h"
#include "msg/KyEntities/ClientEntity.h"
#include "msg/KyEntities/UserEntity.h"
#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"
#include "tav/OracleOSCBackupScriptCache.h"
#include "util/FXString.h"

namespace {

// Short names for the cache message, its per-instance entry and the nested client and user
// entities.
typedef Tav::OracleOSCBackupScriptCache Cache;
typedef Tav::OracleInstanceSpecificConnectParameters Entry;
typedef KyEntities::ClientEntity Client;
typedef KyEntities::UserEntity User;

const char* const c_sigFromCache = "virtual int RacContext::PopulateContextFromOSCBackupCache()";
// The option word ReplaceHostOption searches for and writes back.
const char* const c_hostOption = systemword::c_mainHostWord;

// Only space and tab count as blanks; a newline does not separate the option from its neighbours.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A mangled host name goes into a command line and a script that are run:
// only the characters a host name and its mangled form are made of may.
bool IsHostNameText(const std::string& name)
{
    // A leading dash would read as an option of its own.
    if (name.empty() || name[0] == '-')
        return false;
    // Letters, digits and ".-_*:" are allowed: "db-node_1" passes, while "db node" or "a;b" fails.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-_*:", c))
            return false;
    return true;
}

// Replaces every "<blanks>-mhn<blanks><value>" (the value ending at a blank or
// a double quote) by " -mhn <host>", the host inserted as it stands.
std::string ReplaceHostOption(const std::string& text, const std::string& host)
{
    // Example: "run  -mhn   oldhost\" x" becomes "run -mhn newhost\" x". The blanks before the
    // option collapse to one, and the old value ends at the quote.
    const size_t optionLength = std::strlen(c_hostOption);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (!IsBlank(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsBlank(text[end]))
            ++end;
        // The option is looked for only after a run of blanks, so an option at the very start of
        // the text is left as is.
        if (text.compare(end, optionLength, c_hostOption) == 0) {
            size_t value = end + optionLength;
            while (value < text.size() && IsBlank(text[value]))
                ++value;
            size_t valueEnd = value;
            while (valueEnd < text.size() && !IsBlank(text[valueEnd]) && text[valueEnd] != '"')
                ++valueEnd;
            // The option needs a blank before its value and a non-empty value; "-mhnx", or "-mhn"
            // at the end, is copied unchanged.
            if (value > end + optionLength && valueEnd > value) {
                out += ' ';
                out += c_hostOption;
                out += ' ';
                out += host;
                i = valueEnd;
                continue;
            }
        }
        // Blanks not followed by the option are copied as they are, and scanning resumes at the
        // next non-blank.
        out.append(text, i, end - i);
        i = end;
    }
    return out;
}

// Reads one string field of a cache message by field, tag and checks.
std::string Text(const CNMessageBase& message, uint32_t field, uint32_t tag, uint32_t classCheck, uint32_t check)
{
    return message.getstring(field, tag, classCheck, check);
}

}  // namespace

int RacContext::PopulateOSCBackupCacheFromContext(const std::string& rmanScript)
{
    // A failed base call, or a list of one node or none, returns the base result without per-node
    // entries.
    const int base = OraBaseContext::PopulateOSCBackupCacheFromContext(rmanScript);
    if (base != 0 || m_racInstances.size() <= 1)
        return base;
    Cache& cache = *GetOSCBackupScriptCachePtr(false);
    CNMessageList* entries = cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag, Cache::c_classCheck,
                                                 Cache::c_instancesCheck, true);
    for (size_t i = 0; i < m_racInstances.size(); ++i) {
        KyOracleRacInstance& node = m_racInstances[i];
        // The host name first: reading it loads the node's client names.
        const std::string mangled = node.GetClientHostNameMangled();
        const OracleRacInstanceInfo& info = node.GetOracleInstanceInfo(true);
        Entry entry;
        entry.setstring(Entry::c_sidField, Entry::c_sidTag, info.m_instanceName, Entry::c_classCheck,
                        Entry::c_sidCheck);
        entry.setstring(Entry::c_tnsServiceField, Entry::c_tnsServiceTag, info.m_connectService, Entry::c_classCheck,
                        Entry::c_tnsServiceCheck);
        Client client;
        client.setstring(Client::c_clientNameField, Client::c_clientNameTag, node.GetClientName(), Client::c_classCheck,
                         Client::c_clientNameCheck);
        client.setstring(Client::c_hostNameMangledField, Client::c_hostNameMangledTag, mangled, Client::c_classCheck,
                         Client::c_hostNameMangledCheck);
        // The client id is stored as a signed 32-bit value, and the reader undoes the same casts;
        // an id of 5 comes back as 5.
        client.setint64(Client::c_clientIdField, Client::c_clientIdTag, static_cast<int32_t>(info.m_clientId),
                        Client::c_classCheck, Client::c_clientIdCheck);
        entry.setObjectAccessor(&client, Entry::c_clientField, Entry::c_clientTag, Entry::c_classCheck,
                                Entry::c_clientCheck);
        User user;
        user.setstring(User::c_userNameField, User::c_userNameTag, info.m_oraOSUser, User::c_classCheck,
                       User::c_userNameCheck);
        entry.setObjectAccessor(&user, Entry::c_osUserField, Entry::c_osUserTag, Entry::c_classCheck,
                                Entry::c_osUserCheck);
        // The connect user and the stored form of the password are written once, from the first
        // node; the reader gives every node this password.
        if (i == 0) {
            cache.setstring(Cache::c_connectUserField, Cache::c_connectUserTag, info.m_connectUser, Cache::c_classCheck,
                            Cache::c_connectUserCheck);
            cache.setstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, info.m_connectPassword,
                            Cache::c_classCheck, Cache::c_connectPasswordCheck);
        }
        // When the list object is not available, each entry is built and then dropped.
        if (entries)
            entries->push_back(entry);
    }
    return 0;
}

int RacContext::PopulateContextFromOSCBackupCache()
{
    const int base = OraBaseContext::PopulateContextFromOSCBackupCache();
    if (base != 0)
        return base;
    Cache& cache = *GetOSCBackupScriptCachePtr(false);
    const CNMessageList* entries = static_cast<const Cache&>(cache).getlistobject(
        Cache::c_instancesField, Cache::c_instancesTag, Cache::c_classCheck, Cache::c_instancesCheck);
    const size_t count = entries ? entries->size() : 0;
    // Nodes beyond the entry count are dropped and new ones start default; each remaining node's
    // fields are overwritten below.
    m_racInstances.resize(count);
    const std::string localClient = KYPI_Focus::getFocusClientName(true);
    const std::string storedPassword = Text(cache, Cache::c_connectPasswordField, Cache::c_connectPasswordTag,
                                            Cache::c_classCheck, Cache::c_connectPasswordCheck);
    // m_oraProp must already be allocated; it is dereferenced without a check.
    OracleProp_t& prop = *m_oraProp;

    for (size_t i = 0; i < count; ++i) {
        const CNMessageBase& entry = (*entries)[i];
        KyOracleRacInstance& node = m_racInstances[i];
        OracleRacInstanceInfo& info = node.GetOracleInstanceInfo(true);
        // Home, connect user and TNS_ADMIN come from the context for every node, not from the
        // cache entries.
        info.m_oracleHome = prop.m_oracleHome;
        info.m_connectUser = prop.m_connectUser;
        info.m_tnsAdmin = prop.m_tnsAdmin;
        info.m_connectPassword = storedPassword;
        info.m_connectService = Text(entry, Entry::c_tnsServiceField, Entry::c_tnsServiceTag, Entry::c_classCheck,
                                     Entry::c_tnsServiceCheck);
        info.m_instanceName = Text(entry, Entry::c_sidField, Entry::c_sidTag, Entry::c_classCheck, Entry::c_sidCheck);
        const CNMessageBase* user =
            entry.getObject(Entry::c_osUserField, Entry::c_osUserTag, Entry::c_classCheck, Entry::c_osUserCheck);
        info.m_oraOSUser =
            user ? Text(*user, User::c_userNameField, User::c_userNameTag, User::c_classCheck, User::c_userNameCheck)
                 : std::string();
        const CNMessageBase* client =
            entry.getObject(Entry::c_clientField, Entry::c_clientTag, Entry::c_classCheck, Entry::c_clientCheck);
        std::string cachedHost;
        if (client) {
            // Client ids travel as 32-bit values.
            info.m_clientId = static_cast<uint32_t>(static_cast<int32_t>(
                client->getint64(Client::c_clientIdTag, Client::c_classCheck, Client::c_clientIdCheck)));
            node.SetClientName(Text(*client, Client::c_clientNameField, Client::c_clientNameTag, Client::c_classCheck,
                                    Client::c_clientNameCheck));
            cachedHost = Text(*client, Client::c_hostNameMangledField, Client::c_hostNameMangledTag,
                              Client::c_classCheck, Client::c_hostNameMangledCheck);
            node.SetClientHostNameMangled(cachedHost);
        }
        // Logged from the cache: reading the node's host name here would load
        // its client names and change what the local-node test compares.
        ORA_LOG(0, c_sigFromCache, "RAC Instance[%d] ClientHostNameMangled [%s] sid [%s]", static_cast<int>(i + 1),
                cachedHost, info.m_instanceName);

        // Client names are compared without case, and an empty local name matches no node. Every
        // matching entry rewrites the texts and sets the properties, so the last match wins.
        if (localClient.empty() || FXString::CompareNoCase(localClient, node.GetClientName()) != 0)
            continue;
        const std::string host = node.GetClientHostNameMangled();
        // A host that fails the check leaves the command line and script unchanged, but the node's
        // SID, service and OS user still go into m_oraProp.
        if (!IsHostNameText(host)) {
            ORA_LOG(-1, c_sigFromCache,
                    "Host name of RAC instance [%s] is no host name; the cached script keeps its -mhn",
                    info.m_instanceName);
        } else {
            // Both texts are read again for each match, so a second match rewrites the result of
            // the first.
            const std::string commandLine = Text(cache, Cache::c_commandLineField, Cache::c_commandLineTag,
                                                 Cache::c_classCheck, Cache::c_commandLineCheck);
            const std::string script = Text(cache, Cache::c_rmanScriptField, Cache::c_rmanScriptTag,
                                            Cache::c_classCheck, Cache::c_rmanScriptCheck);
            cache.setstring(Cache::c_commandLineField, Cache::c_commandLineTag, ReplaceHostOption(commandLine, host),
                            Cache::c_classCheck, Cache::c_commandLineCheck);
            cache.setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, ReplaceHostOption(script, host),
                            Cache::c_classCheck, Cache::c_rmanScriptCheck);
        }
        prop.m_sid = info.m_instanceName;
        prop.m_connectService = info.m_connectService;
        prop.m_oraOSUser = info.m_oraOSUser;
    }
    return 0;
}
