/*
 * Builds an index browse request for a table restore from the restore task, sends it, and reads
 * the answer into the table restore options. GetBrowsePath drives the flow: FillBrowseEntity,
 * AddBrowsePaths and FillBrowseRange each add one part of the request, an IdxBrowseClient is
 * initialised from it, and the client's request kind selects BrowseIndexV2 or BrowseIndexV1. The
 * V2 answer goes through ReadTblBrowseResult, which rebuilds m_tableFilterPaths from the task's
 * filter paths, applies each item path, and fails when no table or no tablespace was found. Table
 * names are unescaped last, and only after every earlier step succeeded. m_rstTask and
 * m_tableRestoreOptions are shared by all steps and must be set before GetBrowsePath runs.
 */
#include "context/OraBaseContext.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "appmgr/ApplicationId.h"
#include "appmgr/BackupSet.h"
#include "appmgr/CommandLineSubclient.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/ContextNumbers.h"
#include "context/IndexPaths.h"
#include "context/OperationFailures.h"
#include "context/TableBrowseLists.h"
#include "event/EvEvent.h"
#include "index/IdxBrowseClient.h"
#include "index/IdxUtil.h"
#include "info/HostNames.h"
#include "jobmgr/EvRstTask.h"
#include "msg/Indexing/BrowseRequestV1.h"
#include "msg/MessageFamilies.h"
#include "msg/databrowse/BrowseData.h"
#include "msg/databrowse/BrowsePath.h"
#include "msg/databrowse/BrowseRequest.h"
#include "msg/databrowse/BrowseResponse.h"
#include "msg/databrowse/BrowseResponseList.h"
#include "msg/databrowse/Query.h"

namespace {

// Gives ReadTblBrowseResult its log tag and signature; it is also passed to idxpath::LookupFailure
// when the answer holds no tables or tablespaces.
const OperationFailures c_readResult("OraBaseContext::ReadTblBrowseResult",
                                     "int OraBaseContext::ReadTblBrowseResult(databrowse::BrowseResponseList*)");

using namespace taskopt::tablerestore;
// Written as the request's operation field by GetBrowsePath.
const int64_t c_browseOperation = 1;
const int64_t c_browseOptionValue = 1;
// Written to the request and back to the task when the task's subclient id is 0.
const int64_t c_noSubclient = -1;
const int c_clientBrowseValue = 2000;
// Written as the third page field of the one query; it is 4294967295, the largest 32-bit unsigned
// number.
const int64_t c_queryPageAll = 0xFFFFFFFFLL;

// Stands for '/' inside table names in the answer; Unescaped replaces each 4-character occurrence.
const char* const c_slashEscape = "~ky#";
const char* const c_backslashEscape = "^ky#";

typedef databrowse::BrowseRequest Req;

// Values of the entity hold the low 32 bits of their source, sign-extended.
int64_t Low32(long long value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The BrowsePath is pushed first and its string set in place on list.back(), so the value lives in
// the element the list holds.
void AddPath(CNMessageList& list, const std::string& path)
{
    typedef databrowse::BrowsePath P;
    list.push_back(P());
    list.back().setstring(P::c_pathField, P::c_pathTag, path, P::c_classCheck, P::c_pathCheck);
}

using ctxfail::c_restoreTaskValue;

// A value the task or record does not hold keeps its preset; one whose query
// failed would browse another backup set, copy or time range, or leave the
// tablespaces the tables depend on out of the restore.
const OperationFailures c_browse("OraBaseContext::GetBrowsePath", "TAVError OraBaseContext::GetBrowsePath()",
                                 c_restoreTaskValue);

// Scans left to right, and at each position checks the two 4-character escapes before copying one
// byte. Example: "HR~ky#EMP^ky#X" becomes "HR/EMP\X". Near the end, compare looks at fewer than 4
// characters, which never equal a 4-character escape, so a trailing partial sequence such as "~ky"
// is copied unchanged.
std::string Unescaped(const std::string& names)
{
    std::string out;
    out.reserve(names.size());
    for (size_t i = 0; i < names.size();) {
        if (names.compare(i, 4, c_slashEscape) == 0) {
            out += '/';
            i += 4;
        } else if (names.compare(i, 4, c_backslashEscape) == 0) {
            out += '\\';
            i += 4;
        } else {
            out += names[i++];
        }
    }
    return out;
}

}  // namespace

// Fills the request entity from the task and the context; any failed read returns the error from
// c_browse.Read at once, leaving the entity partly filled.
TAVError OraBaseContext::FillBrowseEntity(CNMessageBase& entity)
{
    typedef Req::Entity E;
    int64_t appType = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getSrcAppType(appType), "source application type"); e.IsError())
        return e;
    // Low32 keeps only the low 32 bits with their sign: 0x100000005 becomes 5 and 0xFFFFFFFF
    // becomes -1.
    entity.setint64(E::c_fendralField, E::c_fendralTag, Low32(GetFendralId()), E::c_classCheck, E::c_fendralCheck);
    entity.setint64(E::c_clientField, E::c_clientTag, Low32(GetClientId()), E::c_classCheck, E::c_clientCheck);
    entity.setint64(E::c_appTypeField, E::c_appTypeTag, Low32(appType), E::c_classCheck, E::c_appTypeCheck);
    entity.setint64(E::c_instanceField, E::c_instanceTag, Low32(GetInstanceId()), E::c_classCheck, E::c_instanceCheck);

    int64_t backupSetId = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getBackupSetId(backupSetId), "backup set id"); e.IsError())
        return e;
    entity.setint64(E::c_backupSetField, E::c_backupSetTag, Low32(backupSetId), E::c_classCheck, E::c_backupSetCheck);

    int64_t taskSubclientId = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getSubclientId(taskSubclientId), "subclient id"); e.IsError())
        return e;
    // A task subclient of 0 sets both request and task to -1, so later reads of the task see the
    // same value that was sent.
    if (taskSubclientId == 0) {
        entity.setint64(E::c_subclientField, E::c_subclientTag, c_noSubclient, E::c_classCheck, E::c_subclientCheck);
        m_rstTask->setSubclientId(c_noSubclient);
        ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "Set AppID -1 to RstTask and BrowseRequest");
    } else {
        // For a non-zero task subclient, the context's subclient id, not the task's, goes into the
        // request.
        const int64_t subclientId = Low32(GetSubclientId());
        entity.setint64(E::c_subclientField, E::c_subclientTag, subclientId, E::c_classCheck, E::c_subclientCheck);
        ORA_DEBUG(Ev(), c_browse.Tag(), "set SubclientId %d in BrowseRequest", static_cast<int>(subclientId));
    }

    // Reads the backup set again; when it is 0, it is looked up from the command-line subclient
    // and then overwrites both the task's value and the entity field written above.
    backupSetId = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getBackupSetId(backupSetId), "backup set id"); e.IsError())
        return e;
    if (backupSetId == 0) {
        ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "src fendralId=[%ld] clientId=[%u] appType=[%ld] instanceId=%lu",
                      GetFendralId(), GetClientId(), static_cast<long>(appType),
                      static_cast<unsigned long>(GetInstanceId()));
        CommandLineSubclient commandLine;
        ApplicationId* appId = commandLine.getCommandLineAppId(
            GetFendralId(), GetClientId(), static_cast<uint64_t>(appType), GetInstanceId(), 0, nullptr);
        BackupSet* backupSet = appId ? appId->getBackupSet(nullptr) : nullptr;
        // A backup set whose id query fails ends the fill; when no backup set is found,
        // backupSetId stays 0 and 0 is still written to the task and the entity.
        if (backupSet && backupSet->getBackupSetId(backupSetId) != 0)
            return c_browse.Unread("backup set", "backup set id");
        if (!backupSet)
            ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "Check: AppIdPtr [%s]; getBackupSet [%s]",
                          appId ? "NotNULL" : "NULL", "NULL");
        ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "SetBackupSetId [%ld]", static_cast<long>(backupSetId));
        m_rstTask->setBackupSetId(backupSetId, nullptr);
        entity.setint64(E::c_backupSetField, E::c_backupSetTag, Low32(backupSetId), E::c_classCheck,
                        E::c_backupSetCheck);
    }
    return TAVError::Success();
}

// Adds four forms of each selected source path: the forward path under the table view, its
// backslashed form, the backslashed parent, and that parent with slashes. Example: backslashed
// "V\HR\EMP" gives the parent "V\HR". A path with no backslash has rfind give npos, so substr
// keeps the whole string as the parent.
TAVError OraBaseContext::AddBrowsePaths(Req& request)
{
    CNMessageList* paths =
        request.getlistobject(Req::c_pathsField, Req::c_pathsTag, Req::c_classCheck, Req::c_pathsCheck, true);
    // Walks the task's source paths until getNextPath gives null; the task holds the position, so
    // the filter loop below starts over with getFirstPath.
    for (const char* path = m_rstTask->getFirstPath(RP_SOURCE); path; path = m_rstTask->getNextPath()) {
        ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "RP_SOURCE:[%s]", path);
        const std::string forward = std::string(idxpath::c_tableView) + path;
        const std::string backward = idxpath::Backslashed(forward);
        const std::string parent = backward.substr(0, backward.rfind('\\'));
        AddPath(*paths, forward);
        AddPath(*paths, backward);
        AddPath(*paths, parent);
        AddPath(*paths, idxpath::Slashed(parent));
    }

    // The tablespaces the tables depend on.
    std::string version;
    OracleInstance* instance = GetOracleInstance();
    // With no instance, c_propertyNotSet goes through c_browse.Read; if that does not end the
    // call, the non-zero answer skips the dependency paths and only the version line is logged.
    const int versionAnswer = instance ? instance->getOracleVersion(version) : c_propertyNotSet;
    if (TAVError e = c_browse.Read(versionAnswer, ctxfail::c_instanceProperty, "getOracleVersion"); e.IsError())
        return e;
    // Dependency paths are added only for a version HasDependencies accepts; the root plus the
    // SID, its backslashed form, that form with "\**\*" below it, and its slashed form.
    if (versionAnswer == 0 && idxpath::HasDependencies(version)) {
        std::string sid;
        if (TAVError e = c_browse.Read(instance->getOracleSid(sid), ctxfail::c_instanceProperty, "getOracleSid");
            e.IsError())
            return e;
        const std::string dependencies = idxpath::c_dependencyRoot + sid;
        const std::string backward = idxpath::Backslashed(dependencies);
        const std::string everything = backward + "\\**\\*";
        AddPath(*paths, dependencies);
        AddPath(*paths, backward);
        AddPath(*paths, everything);
        AddPath(*paths, idxpath::Slashed(everything));
    } else {
        ORA_LOG(0, c_browse.Signature(), "Oracle version [%s] is less than [11.2]", version);
    }

    // Filters go in as given and backslashed, without the table-view prefix; ReadTblBrowseResult
    // adds that prefix when it rebuilds its own filter list.
    CNMessageList* filters =
        request.getlistobject(Req::c_filtersField, Req::c_filtersTag, Req::c_classCheck, Req::c_filtersCheck, true);
    for (const char* path = m_rstTask->getFirstPath(RP_FILTER); path; path = m_rstTask->getNextPath()) {
        ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, "RP_FILTER:[%s]", path);
        AddPath(*filters, path);
        AddPath(*filters, idxpath::Backslashed(path));
    }
    return TAVError::Success();
}

// Sets the to-time before the from-time and stops at the first failed read, so a failure can leave
// only the to-time in the range.
TAVError OraBaseContext::FillBrowseRange(Req& request)
{
    typedef Req::TimeRange T;
    CNMessageBase* range = request.getObject(Req::c_timeRangeField, Req::c_timeRangeTag, Req::c_classCheck,
                                             Req::c_timeRangeCheck, true, T::c_class, T::c_number);
    int64_t toTime = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getBrowseToTime(toTime), "browse to-time"); e.IsError())
        return e;
    range->setint64(T::c_toField, T::c_toTag, toTime, T::c_classCheck, T::c_toCheck);
    int64_t fromTime = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getBrowseFromTime(fromTime), "browse from-time"); e.IsError())
        return e;
    range->setint64(T::c_fromField, T::c_fromTag, fromTime, T::c_classCheck, T::c_fromCheck);

    request.setObjectAccessor(nullptr, Req::c_field8, Req::c_tag8, Req::c_classCheck, Req::c_check8);
    typedef databrowse::Query Q;
    Q query;
    // One query of type 0 whose page has 0 and 0 in its first two fields and c_queryPageAll in the
    // third.
    query.setint64(Q::c_typeField, Q::c_typeTag, 0, Q::c_classCheck, Q::c_typeCheck);
    CNMessageBase* queryEntity = query.getObject(Q::c_entityField, Q::c_entityTag, Q::c_classCheck, Q::c_entityCheck,
                                                 true, Q::Entity::c_class, Q::Entity::c_number);
    CNMessageBase* page = queryEntity->getObject(Q::Entity::c_pageField, Q::Entity::c_pageTag, Q::Entity::c_classCheck,
                                                 Q::Entity::c_pageCheck, true, Q::Page::c_class, Q::Page::c_number);
    page->setint64(Q::Page::c_field1, Q::Page::c_tag1, 0, Q::Page::c_classCheck, Q::Page::c_check1);
    page->setint64(Q::Page::c_field2, Q::Page::c_tag2, 0, Q::Page::c_classCheck, Q::Page::c_check2);
    page->setint64(Q::Page::c_field3, Q::Page::c_tag3, c_queryPageAll, Q::Page::c_classCheck, Q::Page::c_check3);
    request.getlistobject(Req::c_queriesField, Req::c_queriesTag, Req::c_classCheck, Req::c_queriesCheck, true)
        ->push_back(query);

    uint64_t copyPrecedence = 0;
    if (TAVError e = c_browse.Read(m_rstTask->getCopyPrecedence(copyPrecedence), "copy precedence"); e.IsError())
        return e;
    // The copy precedence is unsigned in the task but narrowed to its low 32 bits with sign, like
    // the entity values.
    request
        .getObject(Req::c_copyField, Req::c_copyTag, Req::c_classCheck, Req::c_copyCheck, true, Req::Copy::c_class,
                   Req::Copy::c_number)
        ->setint64(Req::Copy::c_precedenceField, Req::Copy::c_precedenceTag,
                   Low32(static_cast<long long>(copyPrecedence)), Req::Copy::c_classCheck,
                   Req::Copy::c_precedenceCheck);
    request
        .getObject(Req::c_optionsField, Req::c_optionsTag, Req::c_classCheck, Req::c_optionsCheck, true,
                   Req::Options::c_class, Req::Options::c_number)
        ->setint64(Req::Options::c_field2, Req::Options::c_tag2, c_browseOptionValue, Req::Options::c_classCheck,
                   Req::Options::c_check2);

    std::string mover;
    if (TAVError e = c_browse.Read(m_rstTask->getStringOption(c_optMoverClient, mover), ctxfail::c_restoreOption,
                                   "index data mover");
        e.IsError())
        return e;
    // An empty mover option sends 0 without parsing; otherwise the leading number of the text is
    // taken across the whole long long range.
    const long long moverClientId = mover.empty() ? 0 : ctxnum::LeadingNumber(mover, LLONG_MIN, LLONG_MAX);
    request
        .getObject(Req::c_moverField, Req::c_moverTag, Req::c_classCheck, Req::c_moverCheck, true, Req::Mover::c_class,
                   Req::Mover::c_number)
        ->setint64(Req::Mover::c_clientField, Req::Mover::c_clientTag, moverClientId, Req::Mover::c_classCheck,
                   Req::Mover::c_clientCheck);
    // Only the low bits show here, since the id is cast to int for the line.
    ORA_DEBUG_LVL(Ev(), c_browse.Tag(), 3, " set QH ClientId in BrowseRequest to %d", static_cast<int>(moverClientId));
    return TAVError::Success();
}

// Serialises the request, browses, and hands the answer list to ReadTblBrowseResult; a non-zero
// browse or read result becomes a failure.
TAVError OraBaseContext::BrowseIndexV2(IdxBrowseClient& client)
{
    client.serializeRequest();
    databrowse::BrowseResponseList responses;
    if (client.Browse(nullptr, responses) != 0) {
        ORA_DEBUG(Ev(), c_browse.Tag(), "Error doing browse operation: check Browse.log on Quayhost");
        return c_browse.Failure(ORA_MAKE_STRING("Error doing browse operation: check Browse.log on Quayhost"));
    }
    // The answer as text is large; it is made only for a line that is
    // written or for the failure that quotes it.
    std::string xml;
    if (logwriter::Writes(9)) {
        responses.serialize(xml);
        ORA_LOG(9, c_browse.Signature(), "response brXml %s", xml);
    }
    if (ReadTblBrowseResult(&responses) != 0) {
        // Reuses the text already made for the level-9 line, and serialises only when it was not
        // made.
        if (xml.empty())
            responses.serialize(xml);
        return c_browse.Failure(
            ORA_MAKE_STRING("Browsing Index data for list of tables selected resulted in incomplete "
                            "response:[%s]",
                            xml));
    }
    return TAVError::Success();
}

// Reads the Quayhost, subclient name and last subclient id from the V1 request. When a host is
// named, its client name must answer a release-id query or the browse fails; the release id itself
// is not used afterwards. The cycle list is only counted for the log before
// FetchInfoFromIndexQuery gets the host and last subclient id.
TAVError OraBaseContext::BrowseIndexV1(IdxBrowseClient& client)
{
    typedef Indexing::BrowseRequestV1 V1;
    CNMessageBase* v1 = client.getV1BrowseReq();
    if (!v1)
        return c_browse.Failure(ORA_MAKE_STRING("Browse request initialize with Varnhub failed:Received empty handle"));
    std::string host = v1->getstring(V1::c_hostField, V1::c_hostTag, V1::c_classCheck, V1::c_hostCheck);
    const std::string subclient =
        v1->getstring(V1::c_subclientField, V1::c_subclientTag, V1::c_classCheck, V1::c_subclientCheck);
    const unsigned int lastSubclientId =
        static_cast<unsigned int>(v1->getint64(V1::c_lastSubclientTag, V1::c_classCheck, V1::c_lastSubclientCheck));
    if (!host.empty()) {
        std::string hostName, clientName;
        int port = 0, secondPort = 0;
        DemangleHostName(host, hostName, clientName, port, secondPort);
        KYClient dataMover(clientName, false, 0);
        int64_t releaseId = 0;
        if (dataMover.getReleaseId(releaseId) != 0)
            return c_browse.Failure(ORA_MAKE_STRING("Error identifying release version of Quayhost [%s]", clientName));
    }
    const CNMessageList* cycles =
        v1->getlistobject(V1::c_cyclesField, V1::c_cyclesTag, V1::c_classCheck, V1::c_cyclesCheck);
    ORA_DEBUG(Ev(), c_browse.Tag(), "QHHost = %s subclient = %s lastSubclientId =%d", host, subclient,
              static_cast<int>(lastSubclientId));
    ORA_DEBUG(Ev(), c_browse.Tag(), "browseReq->getBackupCycles size %ld",
              static_cast<long>(cycles ? cycles->size() : 0));
    TAVError err = FetchInfoFromIndexQuery(host, lastSubclientId);
    if (err.IsError())
        return TAVError(err, false);
    return TAVError::Success();
}

TAVError OraBaseContext::GetBrowsePath()
{
    // ReadTblBrowseResult registers IdxMetadata again by itself, so it also works when called
    // outside this path.
    databrowse::RegisterSubsystem();
    Indexing::RegisterSubsystem();
    IdxMetadata::RegisterSubsystem();
    Common::RegisterSubsystem();
    // Both are needed: the task for every request field, and the options to receive the tables and
    // tablespaces.
    if (!m_rstTask || !m_tableRestoreOptions)
        return c_browse.Failure(ORA_MAKE_STRING("No table restore options to fill from the index"));

    // Four paths to a selected table: once the client holds its copy, ours
    // goes, so that a long selection is not held twice while the answer comes.
    std::unique_ptr<Req> ownRequest(new Req());
    Req& request = *ownRequest;
    CNMessageBase* entity = request.getObject(Req::c_entityField, Req::c_entityTag, Req::c_classCheck,
                                              Req::c_entityCheck, true, Req::Entity::c_class, Req::Entity::c_number);
    TAVError err = FillBrowseEntity(*entity);
    if (err.IsError())
        return err;
    // Set after the entity, so a failed entity fill returns before any other request field is
    // written.
    request.setint64(Req::c_opField, Req::c_opTag, c_browseOperation, Req::c_classCheck, Req::c_opCheck);
    err = AddBrowsePaths(request);
    if (err.IsError())
        return err;
    err = FillBrowseRange(request);
    if (err.IsError())
        return err;

    IdxBrowseClient client;
    const bool initialised =
        client.Initialize(request, nullptr, c_clientBrowseValue, nullptr, nullptr) == 0 && !client.isInitFailed();
    ownRequest.reset();
    if (!initialised)
        return c_browse.Failure(ORA_MAKE_STRING("Browse request initialize with Varnhub failed"));

    // The client decides the request kind; only the V2 path goes through ReadTblBrowseResult here.
    err = client.isIndexingV2BrowseRequest() ? BrowseIndexV2(client) : BrowseIndexV1(client);
    if (err.IsError())
        return err;
    // Runs only after a successful browse; on any failure the names stay escaped.
    UnescapeTableNames();
    return TAVError::Success();
}

// Expects m_tableRestoreOptions to be set, as GetBrowsePath checked; position only numbers the log
// lines.
void OraBaseContext::UnescapeTableNames()
{
    int position = 0;
    for (TableInfo& info : m_tableRestoreOptions->m_tables) {
        info.m_tableNames = Unescaped(info.m_tableNames);
        ORA_DEBUG(Ev(), c_browse.Tag(), "ind=%d User=%s TblList=%s", position++, info.m_userName, info.m_tableNames);
    }
    for (const std::string& tablespace : m_tableRestoreOptions->m_tablespaces)
        ORA_DEBUG(Ev(), c_browse.Tag(), " TblSpaceName %s", tablespace);
}

// Returns 0 when the answer gave at least one table and one tablespace, and -1 otherwise or when
// there are no table restore options.
int OraBaseContext::ReadTblBrowseResult(databrowse::BrowseResponseList* responses)
{
    IdxMetadata::RegisterSubsystem();
    ORA_DEBUG(Ev(), c_readResult.Tag(), "reading index v2 response");
    if (!m_tableRestoreOptions)
        return -1;

    // Cleared first so filters from an earlier call do not hide paths in this one.
    m_tableFilterPaths.clear();
    if (m_rstTask) {
        for (const char* path = m_rstTask->getFirstPath(RP_FILTER); path; path = m_rstTask->getNextPath()) {
            const std::string filter = std::string(idxpath::c_tableView) + path;
            ORA_DEBUG_LVL(Ev(), c_readResult.Tag(), 3, "RP_FILTER: path = [%s]", filter);
            m_tableFilterPaths.push_back(filter);
            m_tableFilterPaths.push_back(idxpath::Backslashed(filter));
        }
    }

    typedef databrowse::BrowseResponseList L;
    typedef databrowse::BrowseResponse R;
    typedef databrowse::BrowseData D;
    const CNMessageList* list = responses ? responses->getlistobject(L::c_responsesField, L::c_responsesTag,
                                                                     L::c_classCheck, L::c_responsesCheck)
                                          : nullptr;
    {
        // The block ends lists and lend right after the walk over responses, before the emptiness
        // check below.
        TableBrowseLists lists(*m_tableRestoreOptions, m_tablespaceGraph);
        TableBrowseLists::Lend lend(m_tableLists, lists);
        for (size_t r = 0; list && r < list->size(); ++r) {
            const CNMessageBase& response = (*list)[r];
            const int64_t type = response.getint64(R::c_typeTag, R::c_classCheck, R::c_typeCheck);
            ORA_DEBUG_LVL(Ev(), c_readResult.Tag(), 6, "respType:[%d]", static_cast<int>(type));
            // Only responses of type 0 are read; others are logged and skipped, as are responses
            // with no result or items.
            if (type != 0) {
                ORA_DEBUG(Ev(), c_readResult.Tag(), "Invalid response.");
                continue;
            }
            const CNMessageBase* result =
                response.getObject(R::c_resultField, R::c_resultTag, R::c_classCheck, R::c_resultCheck);
            const CNMessageList* items = result
                                             ? result->getlistobject(R::Result::c_itemsField, R::Result::c_itemsTag,
                                                                     R::Result::c_classCheck, R::Result::c_itemsCheck)
                                             : nullptr;
            for (size_t i = 0; items && i < items->size(); ++i) {
                const CNMessageBase& item = (*items)[i];
                const std::string path = item.getstring(D::c_pathField, D::c_pathTag, D::c_classCheck, D::c_pathCheck);
                // Items with no path are skipped without a log line.
                if (path.empty())
                    continue;
                if (IsTablePathFiltered(path)) {
                    ORA_DEBUG_LVL(Ev(), c_readResult.Tag(), 3, "Path %s is filtered from Browse", path);
                    continue;
                }
                ORA_DEBUG_LVL(Ev(), c_readResult.Tag(), 2, "BrowsePath pSrc [%s]", path);
                // For non-dependency paths the browsable path is filled only to log its dependency
                // list; every unfiltered path still goes to ApplyIndexItem.
                if (!idxpath::IsDependencyPath(path)) {
                    browseablePath_t browsable;
                    IdxUtil::populateBrowsablePath(browsable, item);
                    ORA_DEBUG_LVL(Ev(), c_readResult.Tag(), 3, "Tbl Dep List:[%s]", browsable.dependencyList);
                }
                ApplyIndexItem(path, c_readResult.Tag());
            }
        }
    }

    // An empty list of either kind fails the read; BrowseIndexV2 then quotes the whole answer in
    // its failure.
    if (m_tableRestoreOptions->m_tablespaces.empty() || m_tableRestoreOptions->m_tables.empty()) {
        ORA_DEBUG(Ev(), c_readResult.Tag(),
                  "Rerun this restore with current log file debug level 10 to get more details");
        idxpath::LookupFailure(c_readResult, "FetchIndexInfo::lookup return TsList/TblInfo empty");
        return -1;
    }
    return 0;
}
