/*
 * Caches what an OSC log backup run needs: the client command line, the RMAN script and the
 * connection properties. They are kept in a message object held by the OSC log backup sweep, and a
 * later run rebuilds its context from them. PopulateOSCBackupCacheFromContext fills the cache
 * after a run; it takes the user and passwords from the instance and drops the cache when a read
 * fails. PopulateContextFromOSCBackupCache rewrites the start time and job id in the cached text,
 * copies the command line into the context, and fills the Oracle properties through
 * FillContextFromCache; on any failure it resets the cache. PopulateOSCSubclient finds the
 * subclient through a stored procedure, and the remaining methods hand out the cache or its
 * script.
 */
#include "context/OraBaseContext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "appmgr/App_ExecuteSP.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "context/ContextPassword.h"
#include "msg/KyEntities/InstanceEntity.h"
#include "msg/KyEntities/SubclientEntity.h"
#include "msg/KyEntities/UserEntity.h"
#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"
#include "orainfo/OraInit610Data_t.h"
#include "tav/GetLogOnlyAndDefaultSubclientReq.h"
#include "tav/GetLogOnlyAndDefaultSubclientResp.h"
#include "tav/OracleOSCBackupScriptCache.h"

namespace {

typedef Tav::OracleOSCBackupScriptCache Cache;
typedef Tav::OracleInstanceSpecificConnectParameters Node;
typedef KyEntities::UserEntity User;

const unsigned int c_spLogOnlyAndDefaultSubclient = 0x16f7e9b7;
// The words rewritten in a cached line and script: the option and its number.
const char* const c_startTimeWord = "-startTime ";
const char* const c_startTimeFormat = "-startTime %lld";
const char* const c_cachedJobIdWord = "-j ";
const char* const c_jobIdFormat = "-j %llu";

const char* const c_sigSubclient = "virtual int OraBaseContext::PopulateOSCSubclient()";
const char* const c_sigFromCache = "virtual int OraBaseContext::PopulateContextFromOSCBackupCache()";
const char* const c_sigToCache = "virtual int OraBaseContext::PopulateOSCBackupCacheFromContext(const string&)";
const char* const c_sigDecrypt = "static int OraBaseContext::DecryptPasswordStr(std::string&)";

// Always passes the cache class check, so it is used only on cache messages.
std::string Text(const CNMessageBase& message, uint32_t field, uint32_t tag, uint32_t fieldCheck)
{
    return message.getstring(field, tag, Cache::c_classCheck, fieldCheck);
}

// True when `word` stands in `line` as whole words: "-j 25" is not in "-j 250".
bool HasWords(const std::string& line, const std::string& word)
{
    // An occurrence counts only with a space or the line's edge on both sides. Example: '-j 25' in
    // 'x -j 250' fails at the trailing '0', so the search moves on one character.
    for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || line[at - 1] == ' ') && (end == line.size() || line[end] == ' '))
            return true;
    }
    return false;
}

// The line without its job-manager token: a cached run belongs to another job.
std::string WithoutToken(const std::string& line)
{
    std::string out = line;
    // The search restarts at the same position because the erase moved the rest of the line there.
    // A token at the end of the line is erased to the end.
    for (size_t at = out.find(OraBaseContext::c_jobTokenWord); at != std::string::npos;
         at = out.find(OraBaseContext::c_jobTokenWord, at)) {
        const size_t valueAt = at + std::strlen(OraBaseContext::c_jobTokenWord);
        const size_t end = out.find(' ', valueAt);
        out.erase(at, (end == std::string::npos ? out.size() : end) - at);
    }
    return out;
}

// Replaces every `word` followed by one or more digits with `replacement`,
// as the pattern "<word>[0-9]+" would; one pass, so a long text of digits
// costs no more than its length.
std::string ReplaceNumberedWord(const std::string& text, const char* word, const std::string& replacement)
{
    const size_t wordLength = std::strlen(word);
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        size_t end = at + wordLength;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // A word with no digit after it is kept: the search resumes one character later, and the
        // text is copied at the end.
        if (end == at + wordLength) {
            ++at;
            continue;
        }
        out.append(text, copied, at - copied);
        out += replacement;
        // Both the copy mark and the search position jump past the digits, so a replacement is
        // never searched again. Example: '-startTime 100 -startTime x' with '-startTime 200'
        // becomes '-startTime 200 -startTime x'.
        copied = at = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

int64_t SubclientIdOf(const CNMessageBase* entity)
{
    typedef KyEntities::SubclientEntity S;
    // A missing entity counts as no subclient.
    if (!entity)
        return 0;
    // The server hands the id out as a 32-bit value.
    return static_cast<int32_t>(entity->getint64(S::c_subclientIdTag, S::c_classCheck, S::c_subclientIdCheck));
}

// Deciphers a cached password into `plain`: 0, with `plain` empty for an
// empty stored form; -1 (logged) when it does not decipher, `plain` empty.
int DecipherCached(const std::string& stored, SecretText& plain)
{
    plain.clear();
    if (stored.empty())
        return 0;
    // A stored form cut to the buffer would decipher to a wrong password.
    const ctxpwd::Outcome outcome = ctxpwd::Decipher(stored, ctxpwd::c_bufferSize, plain);
    // Only these two outcomes count as failure; every other outcome is taken as success.
    if (outcome == ctxpwd::eTooLong || outcome == ctxpwd::eNotDeciphered) {
        ORA_LOG(-1, c_sigDecrypt, "Failed  to decrypt  the password");
        return -1;
    }
    return 0;
}

}  // namespace

// Returns -1 when the stored procedure fails or its reply does not parse; otherwise 0, including a
// reply with no entries list. Each entry overwrites the OSC subclient id, so the last entry wins.
// Within an entry the log-only subclient is preferred, and the default subclient is used when that
// one is missing or 0.
int OraBaseContext::PopulateOSCSubclient()
{
    typedef Tav::GetLogOnlyAndDefaultSubclientReq Req;
    typedef Tav::GetLogOnlyAndDefaultSubclientResp Resp;
    typedef Tav::LogOnlyAndDefaultSubclient Entry;
    typedef KyEntities::InstanceEntity Inst;

    Inst instance;
    instance.setint64(Inst::c_clientIdField, Inst::c_clientIdTag, static_cast<int32_t>(GetClientId()),
                      Inst::c_classCheck, Inst::c_clientIdCheck);
    instance.setint64(Inst::c_appTypeField, Inst::c_appTypeTag, static_cast<int32_t>(GetAppType()), Inst::c_classCheck,
                      Inst::c_appTypeCheck);
    instance.setint64(Inst::c_instanceIdField, Inst::c_instanceIdTag, static_cast<int32_t>(GetInstanceId()),
                      Inst::c_classCheck, Inst::c_instanceIdCheck);
    Req request;
    request.setObjectAccessor(&instance, Req::c_instanceField, Req::c_instanceTag, Req::c_classCheck,
                              Req::c_instanceCheck);
    std::string input;
    request.serialize(input);
    ORA_LOG(4, c_sigSubclient, "App_ExecuteSP Input XML [%s]", input);

    App_ExecuteSP procedure;
    std::string output;
    const int answer = procedure.executeStoredProcedure(c_spLogOnlyAndDefaultSubclient, input, output, nullptr);
    if (answer != 0) {
        ORA_LOG(4, c_sigSubclient, "App_ExecuteSP::executeStoredProcedure failed. Error code [%d]", answer);
        return -1;
    }
    ORA_LOG(4, c_sigSubclient, "App_ExecuteSP Response XML [%s]", output);
    Resp response;
    if (response.unserialize(output) != 0) {
        ORA_LOG(-1, c_sigSubclient, "Unserialize response failed. Response XML [%s]", output);
        return -1;
    }
    const CNMessageList* entries = static_cast<const Resp&>(response).getlistobject(
        Resp::c_entriesField, Resp::c_entriesTag, Resp::c_classCheck, Resp::c_entriesCheck);
    if (!entries) {
        ORA_LOG(-1, c_sigSubclient, "Unable to find OSC subclient or default subclient");
        return 0;
    }
    for (const CNMessageBase& entry : *entries) {
        SetOscSubclientId(0);
        int64_t chosen = SubclientIdOf(
            entry.getObject(Entry::c_logOnlyField, Entry::c_logOnlyTag, Entry::c_classCheck, Entry::c_logOnlyCheck));
        if (chosen == 0)
            chosen = SubclientIdOf(entry.getObject(Entry::c_defaultField, Entry::c_defaultTag, Entry::c_classCheck,
                                                   Entry::c_defaultCheck));
        SetOscSubclientId(static_cast<unsigned long long>(chosen));
        // The context's own subclient is filled only when none is set, so the first entry that
        // sets it keeps it.
        if (GetSubclientId() == 0)
            SetSubclientId(static_cast<long>(chosen));
    }
    return 0;
}

// Returns 0 only when the cache holds a command line and a script, the rewritten line fits
// m_clientCmdLine, and FillContextFromCache succeeds. Every other case returns -1 and resets the
// cache, when there is one, so a later run fills it anew.
int OraBaseContext::PopulateContextFromOSCBackupCache()
{
    std::unique_ptr<Cache>* holder = m_ctxPrivate ? &GetOscLogBackupSweepObj().m_oscScriptCache : nullptr;
    int result = -1;
    if (!holder || !*holder) {
        ORA_LOG(-1, c_sigFromCache, "Cache empty, loading from VH");
    } else {
        Cache& cache = **holder;
        std::string commandLine =
            Text(cache, Cache::c_commandLineField, Cache::c_commandLineTag, Cache::c_commandLineCheck);
        std::string script = Text(cache, Cache::c_rmanScriptField, Cache::c_rmanScriptTag, Cache::c_rmanScriptCheck);
        if (commandLine.empty()) {
            ORA_LOG(-1, c_sigFromCache, "Commandline argument from Cache is empty");
        } else if (script.empty()) {
            ORA_LOG(-1, c_sigFromCache, "Rman script from OSC cache is empty, need to fetch from VH");
        } else {
            char formatted[128];
            // This run's start time replaces the cached one in both the line and the script.
            // Example: '-startTime 100 -j 7' with start time 250 becomes '-startTime 250 -j 7'.
            std::snprintf(formatted, sizeof(formatted), c_startTimeFormat, GetBackupStartTime());
            commandLine = ReplaceNumberedWord(commandLine, c_startTimeWord, formatted);
            script = ReplaceNumberedWord(script, c_startTimeWord, formatted);

            std::snprintf(formatted, sizeof(formatted), c_jobIdFormat, GetSubTaskId());
            // The job id is rewritten only when the line does not already carry this subtask's id
            // as whole words; '-j 25' does not count as present in '-j 250'.
            if (!HasWords(commandLine, formatted)) {
                commandLine = ReplaceNumberedWord(commandLine, c_cachedJobIdWord, formatted);
                script = ReplaceNumberedWord(script, c_cachedJobIdWord, formatted);
            }
            // The rewritten texts are stored back before the length check; a later failure resets
            // the whole cache anyway.
            cache.setstring(Cache::c_commandLineField, Cache::c_commandLineTag, commandLine, Cache::c_classCheck,
                            Cache::c_commandLineCheck);
            cache.setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, script, Cache::c_classCheck,
                            Cache::c_rmanScriptCheck);

            // Room is needed for the terminating null, so a line exactly the buffer's size is
            // refused.
            if (commandLine.size() >= sizeof(m_clientCmdLine)) {
                // A cut line would run the backup with options missing.
                ORA_LOG(-1, c_sigFromCache, "Commandline argument from Cache of %zu characters is longer than %zu",
                        commandLine.size(), sizeof(m_clientCmdLine) - 1);
            } else {
                std::memcpy(m_clientCmdLine, commandLine.c_str(), commandLine.size() + 1);
                if (FillContextFromCache(cache))
                    result = 0;
                else
                    m_clientCmdLine[0] = '\0';  // the run is loaded from the server instead
            }
        }
    }

    if (result == 0) {
        const time_t startTime = static_cast<time_t>(GetBackupStartTime());
        char calendar[512] = {0};
        // The calendar text from ctime_r ends with a newline, which goes into the log.
        ctime_r(&startTime, calendar);
        ORA_LOG(0, c_sigFromCache, "Successfully populated the context startTime = [%lld] startTime  = [%s]",
                GetBackupStartTime(), calendar);
    } else {
        ORA_LOG(-1, c_sigFromCache, "Failed to populate context, resetting it");
        if (holder)
            holder->reset();
    }
    return result;
}

// Returns false only when a password does not decipher. Only the first node of the instances list
// is read. Without nodes, the OS user, SID, connect password and service are not assigned and keep
// whatever the properties held.
bool OraBaseContext::FillContextFromCache(const Tav::OracleOSCBackupScriptCache& cache)
{
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;
    prop.m_oracleHome = Text(cache, Cache::c_oracleHomeField, Cache::c_oracleHomeTag, Cache::c_oracleHomeCheck);
    prop.m_tnsAdmin = Text(cache, Cache::c_tnsAdminField, Cache::c_tnsAdminTag, Cache::c_tnsAdminCheck);
    prop.m_connectUser = Text(cache, Cache::c_connectUserField, Cache::c_connectUserTag, Cache::c_connectUserCheck);

    const CNMessageList* nodes = cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag,
                                                     Cache::c_classCheck, Cache::c_instancesCheck);
    if (nodes && !nodes->empty()) {
        const CNMessageBase& first = nodes->front();
        const CNMessageBase* user =
            first.getObject(Node::c_osUserField, Node::c_osUserTag, Node::c_classCheck, Node::c_osUserCheck);
        prop.m_oraOSUser = user ? user->getstring(User::c_userNameField, User::c_userNameTag, User::c_classCheck,
                                                  User::c_userNameCheck)
                                : std::string();
        prop.m_sid = first.getstring(Node::c_sidField, Node::c_sidTag, Node::c_classCheck, Node::c_sidCheck);
        // An OS-authenticated connect user has no cached password, so the password property is not
        // touched.
        if (prop.m_connectUser != OracleProp_t::c_osAuthUser) {
            // A stored form that does not decipher is no password: the run
            // loads its properties from the Varnhub server instead.
            SecretText password;
            if (DecipherCached(Text(cache, Cache::c_connectPasswordField, Cache::c_connectPasswordTag,
                                    Cache::c_connectPasswordCheck),
                               password) != 0)
                return false;
            prop.m_connectPassword = std::move(password);
        }
        prop.m_connectService = first.getstring(Node::c_tnsServiceField, Node::c_tnsServiceTag, Node::c_classCheck,
                                                Node::c_tnsServiceCheck);
    }

    prop.m_catalogUser = Text(cache, Cache::c_catalogUserField, Cache::c_catalogUserTag, Cache::c_catalogUserCheck);
    prop.m_catalogService =
        Text(cache, Cache::c_catalogServiceField, Cache::c_catalogServiceTag, Cache::c_catalogServiceCheck);
    // A catalog service means RMAN runs with a catalog, and its password must decipher. An empty
    // service marks a run with no catalog.
    if (!prop.m_catalogService.empty()) {
        SecretText password;
        if (DecipherCached(
                Text(cache, Cache::c_catalogPasswordField, Cache::c_catalogPasswordTag, Cache::c_catalogPasswordCheck),
                password) != 0) {
            ORA_LOG(-1, c_sigFromCache, "Failed to decrypt catalog password");
            return false;
        }
        prop.m_catalogPassword = std::move(password);
        m_rmanNoCatalog = false;
    } else {
        // Without a catalog nothing is deciphered; the field keeps what the
        // cache holds there (a writer leaves it out then).
        prop.m_catalogPassword =
            Text(cache, Cache::c_catalogPasswordField, Cache::c_catalogPasswordTag, Cache::c_catalogPasswordCheck);
        m_rmanNoCatalog = true;
    }
    // The wallet flag is read by tag; any nonzero value turns wallet authentication on.
    SetWalletAuthentication(cache.getint64(Cache::c_walletTag, Cache::c_classCheck, Cache::c_walletCheck) != 0);
    return true;
}

// Writes only into an existing cache; without one it returns -1. The user and passwords go in as
// the instance returns them, and FillContextFromCache later deciphers the passwords.
int OraBaseContext::PopulateOSCBackupCacheFromContext(const std::string& rmanScript)
{
    std::unique_ptr<Cache>* holder = m_ctxPrivate ? &GetOscLogBackupSweepObj().m_oscScriptCache : nullptr;
    if (!holder || !*holder) {
        ORA_LOG(-1, c_sigToCache, "Cache empty, loading properties from VH");
        return -1;
    }
    Cache& cache = **holder;
    AllocateOracleProp();
    const OracleProp_t& prop = *m_oraProp;

    // Every later run of the subclient logs in with what is cached here, so a
    // value whose read failed must not be stored as empty: the record is
    // dropped and the later runs load from the Varnhub server.
    OracleInstance* instance = GetOracleInstance();
    // A catalog is cached only when the context runs with one and has a service name; otherwise
    // the catalog fields in the cache are left as they are.
    const bool withCatalog = !m_rmanNoCatalog && !prop.m_catalogService.empty();
    std::string connectUser;
    std::string storedCatalogPassword;
    std::string storedPassword;
    const char* unread = nullptr;
    // Reads stop at the first failure. The connect password is read only for single-instance
    // Oracle with a user other than OS authentication. Without an instance, nothing is read and
    // the empty values are stored.
    if (instance) {
        if (PropertyQueryFailed(instance->getConnectUser(connectUser, nullptr)))
            unread = "getConnectUser";
        else if (withCatalog && PropertyQueryFailed(instance->getRmanCatalogPassword(storedCatalogPassword, nullptr)))
            unread = "getRmanCatalogPassword";
        else if (GetAppType() == KY_APPTYPE_ORACLE && connectUser != OracleProp_t::c_osAuthUser &&
                 PropertyQueryFailed(instance->getConnectPassword(storedPassword, nullptr)))
            unread = "getConnectPassword";
    }
    if (unread) {
        ORA_LOG(-1, c_sigToCache, "Query of instance property [%s] failed, cache not stored", unread);
        holder->reset();
        return -1;
    }

    // The job-manager token is stripped, so a later job's line does not carry this job's token.
    cache.setstring(Cache::c_commandLineField, Cache::c_commandLineTag, WithoutToken(m_clientCmdLine),
                    Cache::c_classCheck, Cache::c_commandLineCheck);
    cache.setstring(Cache::c_rmanScriptField, Cache::c_rmanScriptTag, rmanScript, Cache::c_classCheck,
                    Cache::c_rmanScriptCheck);
    cache.setstring(Cache::c_oracleHomeField, Cache::c_oracleHomeTag, prop.m_oracleHome, Cache::c_classCheck,
                    Cache::c_oracleHomeCheck);
    cache.setstring(Cache::c_tnsAdminField, Cache::c_tnsAdminTag, prop.m_tnsAdmin, Cache::c_classCheck,
                    Cache::c_tnsAdminCheck);

    // The connect user comes from the instance, not from the context's properties.
    cache.setstring(Cache::c_connectUserField, Cache::c_connectUserTag, connectUser, Cache::c_classCheck,
                    Cache::c_connectUserCheck);

    if (withCatalog) {
        cache.setstring(Cache::c_catalogUserField, Cache::c_catalogUserTag, prop.m_catalogUser, Cache::c_classCheck,
                        Cache::c_catalogUserCheck);
        cache.setstring(Cache::c_catalogPasswordField, Cache::c_catalogPasswordTag, storedCatalogPassword,
                        Cache::c_classCheck, Cache::c_catalogPasswordCheck);
        cache.setstring(Cache::c_catalogServiceField, Cache::c_catalogServiceTag, prop.m_catalogService,
                        Cache::c_classCheck, Cache::c_catalogServiceCheck);
    }
    cache.setint64(Cache::c_walletField, Cache::c_walletTag, GetWalletAuthentication() ? 1 : 0, Cache::c_classCheck,
                   Cache::c_walletCheck);

    // Only single-instance Oracle stores an instance node and a connect password; other types
    // leave the instances list as it is.
    if (GetAppType() == KY_APPTYPE_ORACLE) {
        User osUser;
        osUser.setstring(User::c_userNameField, User::c_userNameTag, prop.m_oraOSUser, User::c_classCheck,
                         User::c_userNameCheck);
        Node node;
        node.setObjectAccessor(&osUser, Node::c_osUserField, Node::c_osUserTag, Node::c_classCheck,
                               Node::c_osUserCheck);
        node.setstring(Node::c_sidField, Node::c_sidTag, prop.m_sid, Node::c_classCheck, Node::c_sidCheck);
        if (connectUser != OracleProp_t::c_osAuthUser) {
            cache.setstring(Cache::c_connectPasswordField, Cache::c_connectPasswordTag, storedPassword,
                            Cache::c_classCheck, Cache::c_connectPasswordCheck);
        }
        node.setstring(Node::c_tnsServiceField, Node::c_tnsServiceTag, prop.m_connectService, Node::c_classCheck,
                       Node::c_tnsServiceCheck);
        // Each call appends a node, and FillContextFromCache reads only the first, so a node
        // stored earlier stays in front.
        CNMessageList* nodes = cache.getlistobject(Cache::c_instancesField, Cache::c_instancesTag, Cache::c_classCheck,
                                                   Cache::c_instancesCheck, true);
        if (nodes)
            nodes->push_back(node);
    }
    return 0;
}

// Deciphers in place. An empty input stays empty and returns 0; a failure returns -1 and leaves
// the input unchanged.
int OraBaseContext::DecryptPasswordStr(std::string& password)
{
    SecretText plain;
    if (DecipherCached(password, plain) != 0)
        return -1;
    if (!password.empty())
        password = plain.str();
    return 0;
}

std::string OraBaseContext::GetOSCRmanScript()
{
    // With no private context or no cache, the script is an empty string.
    if (!m_ctxPrivate || !GetOscLogBackupSweepObj().m_oscScriptCache)
        return std::string();
    return Text(*GetOscLogBackupSweepObj().m_oscScriptCache, Cache::c_rmanScriptField, Cache::c_rmanScriptTag,
                Cache::c_rmanScriptCheck);
}

// Creates an empty cache on demand when create is true. Callers get the holder itself and may
// reset it. It calls GetOscLogBackupSweepObj without testing m_ctxPrivate, so callers need a
// private context.
std::unique_ptr<Tav::OracleOSCBackupScriptCache>& OraBaseContext::GetOSCBackupScriptCachePtr(bool create)
{
    std::unique_ptr<Cache>& holder = GetOscLogBackupSweepObj().m_oscScriptCache;
    if (create && !holder)
        holder.reset(new Cache());
    return holder;
}

// Serialises the whole cache, not only the script, into initData.m_rmanScript. The previous string
// is freed first, so it must be null or come from malloc. A failed serialise leaves the old value
// in place.
void OraBaseContext::PopulateRmanScriptIntoInitOraData(OraInit610Data_t& initData)
{
    if (!m_ctxPrivate || !GetOscLogBackupSweepObj().m_oscScriptCache)
        return;
    std::string xml;
    if (GetOscLogBackupSweepObj().m_oscScriptCache->serialize(xml) != 0)
        return;
    std::free(initData.m_rmanScript);
    initData.m_rmanScript = strdup(xml.c_str());
}
