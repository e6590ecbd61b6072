/*
 * Fills the table restore options from an index lookup driven by the restore task. The task's
 * browse time, source application type and source paths set up the query patterns, each added in
 * forward and backslashed form. Tablespace dependency patterns for the instance SID are added when
 * the Oracle version needs them. The filter paths are kept in m_tableFilterPaths, then a
 * FetchIndexInfo lookup runs while stack TableBrowseLists are lent to m_tableLists. The result
 * counts only when both tablespaces and tables were filled.
 */
#include "context/OraBaseContext.h"

#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/FetchIndexInfoSendResOra.h"
#include "context/IndexPaths.h"
#include "context/OperationFailures.h"
#include "context/TableBrowseLists.h"
#include "event/EvEvent.h"
#include "index/FetchIndexInfo.h"
#include "jobmgr/EvRstTask.h"

namespace {

const OperationFailures c_query("OraBaseContext::FetchInfoFromIndexQuery",
                                "TAVError OraBaseContext::FetchInfoFromIndexQuery(std::string&, const unsigned int&)",
                                ctxfail::c_restoreTaskValue);

// All init flags are cleared before the lookup's own set is applied, so no earlier flag stays on.
const uint32_t c_allInitFlags = 0xffffffff;
const uint32_t c_lookupInitFlags = 0x18040;
const uint32_t c_cacheTypeSnapMetadata = 2;

}  // namespace

TAVError OraBaseContext::FetchInfoFromIndexQuery(std::string& host, const unsigned int& lastSubclientId)
{
    // Both are needed: the task supplies paths and times, and the options receive the result.
    if (!m_rstTask || !m_tableRestoreOptions)
        return c_query.Failure(ORA_MAKE_STRING("No table restore options to fill from the index"));
    // A value not held keeps its preset; a query that failed would ask the
    // index about another time, type or instance, or leave the dependencies out.
    int64_t fromTime = 0;
    if (TAVError e = c_query.Read(m_rstTask->getBrowseFromTime(fromTime), "browse from-time"); e.IsError())
        return e;
    int64_t appType = 0;
    if (TAVError e = c_query.Read(m_rstTask->getSrcAppType(appType), "source application type"); e.IsError())
        return e;

    std::list<std::string> queries;
    for (const char* path = m_rstTask->getFirstPath(RP_SOURCE); path; path = m_rstTask->getNextPath()) {
        const std::string pattern = idxpath::c_tableView + std::string(path) + "/*";
        ORA_DEBUG_LVL(Ev(), c_query.Tag(), 3, "RP_SOURCE: path = [%s]", pattern);
        queries.push_back(pattern);
        queries.push_back(idxpath::Backslashed(pattern));
    }

    // The version and SID are read from the instance only when not already set. Together they
    // decide whether, and under which SID, dependency patterns are added.
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;
    OracleInstance* instance = GetOracleInstance();
    if (prop.m_oraVersion.empty() && instance) {
        if (TAVError e = c_query.Read(instance->getOracleVersion(prop.m_oraVersion), ctxfail::c_instanceProperty,
                                      "getOracleVersion");
            e.IsError())
            return e;
    }
    if (prop.m_sid.empty() && instance) {
        if (TAVError e = c_query.Read(instance->getOracleSid(prop.m_sid), ctxfail::c_instanceProperty, "getOracleSid");
            e.IsError())
            return e;
    }
    if (idxpath::HasDependencies(prop.m_oraVersion)) {
        const std::string pattern = idxpath::c_dependencyRoot + prop.m_sid + "/**/*";
        ORA_DEBUG_LVL(Ev(), c_query.Tag(), 2, "tablespace_pattern = [%s]", pattern);
        queries.push_back(pattern);
        queries.push_back(idxpath::Backslashed(pattern));
    } else {
        ORA_LOG(0, c_query.Signature(), "tablespace_pattern = [%s] not added as Oracle [%s] not requires",
                idxpath::c_dependencyRoot, prop.m_oraVersion);
    }

    // Cleared first so filters from an earlier query do not linger. They stay set after this call
    // returns, for the entries filtered later.
    m_tableFilterPaths.clear();
    for (const char* path = m_rstTask->getFirstPath(RP_FILTER); path; path = m_rstTask->getNextPath()) {
        const std::string filter = idxpath::c_tableView + std::string(path);
        ORA_DEBUG_LVL(Ev(), c_query.Tag(), 3, "RP_FILTER: path = [%s]", filter);
        m_tableFilterPaths.push_back(filter);
        m_tableFilterPaths.push_back(idxpath::Backslashed(filter));
    }

    std::unique_ptr<FetchIndexInfo> lookup(new FetchIndexInfo());
    std::unique_ptr<FetchIndexInfoSendResOra> callback(new FetchIndexInfoSendResOra(*this));
    lookup->clearInitFlags(c_allInitFlags);
    lookup->setInitFlags(c_lookupInitFlags);
    if (m_snapshotKind == c_snapKindItself) {
        ORA_DEBUG(Ev(), c_query.Tag(), "Setting cachetype to ensnap metadata");
        lookup->setCacheType(c_cacheTypeSnapMetadata);
    }
    const uint32_t fendralId = static_cast<uint32_t>(GetFendralId());
    // fromTime and appType are truncated to 32 bits for init.
    if (lookup->init(host, fendralId, lastSubclientId, static_cast<uint32_t>(fromTime),
                     static_cast<uint32_t>(appType)) != 0) {
        ORA_DEBUG(Ev(), c_query.Tag(), "FetchIndexInfo::init(%s,%ld,%u,%ld,%ld) failed ", host,
                  static_cast<long>(fendralId), lastSubclientId, static_cast<long>(static_cast<uint32_t>(fromTime)),
                  static_cast<long>(static_cast<uint32_t>(appType)));
        return c_query.Failure(ORA_MAKE_STRING("Error establishing connecting with Quayhost for index query"));
    }
    {
        // The lists and their loan live only in this block. m_tableLists is restored and the lists
        // destroyed before the emptiness check reads the options, and a lookup failure returning
        // from inside the block still unwinds both.
        TableBrowseLists lists(*m_tableRestoreOptions, m_tablespaceGraph);
        TableBrowseLists::Lend lend(m_tableLists, lists);
        if (lookup->lookup(queries, callback.get()) != 0)
            return idxpath::LookupFailure(c_query, "FetchIndexInfo::lookup() failed");
    }
    // A lookup that succeeded but left either the tablespaces or the tables empty is still a
    // failure.
    if (m_tableRestoreOptions->m_tablespaces.empty() || m_tableRestoreOptions->m_tables.empty())
        return idxpath::LookupFailure(c_query, "FetchIndexInfo::lookup return TsList/TblInfo empty");
    ORA_DEBUG(Ev(), c_query.Tag(), "fetchInfo lookup completed");
    return TAVError::Success();
}
