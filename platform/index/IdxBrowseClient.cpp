/*
 * Wraps one browse request against a data mover's index. Initialize stores the request, finds the
 * index server by the request's mover client id and records its indexing version. For version 1 it
 * also builds a version-1 request from the server's host, subclient, last subclient id and a list
 * of default backup cycles. Browse serves only version 2: it matches the request's path patterns
 * against the index and appends one response whose result holds one BrowseData item per match.
 * getV1BrowseReq hands out the version-1 request, which the client owns.
 */
#include "index/IdxBrowseClient.h"

#include <string>
#include <vector>

#include "msg/Indexing/BackupCycle.h"
#include "msg/Indexing/BrowseRequestV1.h"
#include "msg/databrowse/BrowseData.h"
#include "msg/databrowse/BrowsePath.h"
#include "msg/databrowse/BrowseResponse.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"

namespace {

typedef databrowse::BrowseRequest Req;

// Reads the client id of the request's mover object. It is 0 when the request has no mover, and
// Initialize and Browse then look up server 0.
int64_t MoverClientId(const Req& request)
{
    const CNMessageBase* mover =
        request.getObject(Req::c_moverField, Req::c_moverTag, Req::c_classCheck, Req::c_moverCheck);
    return mover ? mover->getint64(Req::Mover::c_clientTag, Req::Mover::c_classCheck, Req::Mover::c_clientCheck) : 0;
}

// Reads one int64 of the request's entity object, chosen by tag and check. It is 0 when the
// request has no entity.
int64_t EntityValue(const Req& request, uint32_t tag, uint32_t check)
{
    const CNMessageBase* entity =
        request.getObject(Req::c_entityField, Req::c_entityTag, Req::c_classCheck, Req::c_entityCheck);
    return entity ? entity->getint64(tag, Req::Entity::c_classCheck, check) : 0;
}

// Collects the path string of every BrowsePath in one list of the request: by default the paths
// list, or the filters list when its field, tag and check are given. Empty when that list is
// absent.
std::vector<std::string> RequestPaths(const Req& request, uint32_t field = Req::c_pathsField,
                                      uint32_t tag = Req::c_pathsTag, uint32_t check = Req::c_pathsCheck)
{
    std::vector<std::string> paths;
    const CNMessageList* list = request.getlistobject(field, tag, Req::c_classCheck, check);
    if (list)
        for (const CNMessageBase& p : *list)
            paths.push_back(p.getstring(databrowse::BrowsePath::c_pathField, databrowse::BrowsePath::c_pathTag,
                                        databrowse::BrowsePath::c_classCheck, databrowse::BrowsePath::c_pathCheck));
    return paths;
}

// Joins with ';' without a leading separator. {"a","b"} gives "a;b" and an empty vector gives "".
// Because the test is on the output so far, {"","b"} gives "b".
std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : ";") + text;
    return out;
}

}  // namespace

struct IdxBrowseClient::Impl {
    databrowse::BrowseRequest m_request;
    std::unique_ptr<CNMessageBase> m_v1Request;
    bool m_initFailed = false;
    int m_version = 0;
};

IdxBrowseClient::IdxBrowseClient() : m_impl(new Impl) {}

IdxBrowseClient::~IdxBrowseClient() = default;

bool IdxBrowseClient::isInitFailed() const { return m_impl->m_initFailed; }

int IdxBrowseClient::Initialize(const databrowse::BrowseRequest& request, void*, int value, const char*, void*)
{
    m_impl->m_request = request;
    const int64_t mover = MoverClientId(request);
    long long armed = -1;
    // The entity ids, mover id, value and the joined paths and filters are only arguments to
    // sim::Hit. The handlers and the text are not used.
    const bool failed =
        sim::Hit(sim::call::IdxBrowseClient::Initialize,
                 {std::to_string(EntityValue(request, Req::Entity::c_clientTag, Req::Entity::c_clientCheck)),
                  std::to_string(EntityValue(request, Req::Entity::c_instanceTag, Req::Entity::c_instanceCheck)),
                  std::to_string(EntityValue(request, Req::Entity::c_subclientTag, Req::Entity::c_subclientCheck)),
                  std::to_string(EntityValue(request, Req::Entity::c_backupSetTag, Req::Entity::c_backupSetCheck)),
                  std::to_string(mover), std::to_string(value), Joined(RequestPaths(request)),
                  Joined(RequestPaths(request, Req::c_filtersField, Req::c_filtersTag, Req::c_filtersCheck))},
                 &armed);
    // On a hit no server is looked up, so a hit and an unknown mover both mark init as failed.
    // Only a hit with a non-zero armed value returns that value; every other failure returns -1.
    const sim::SimIndexServer* server = failed ? nullptr : sim::Index().FindServer(static_cast<uint64_t>(mover));
    if (!server) {
        m_impl->m_initFailed = true;
        return failed && armed != 0 ? static_cast<int>(armed) : -1;
    }
    m_impl->m_version = server->version;
    // The failed flag is taken again from a second sim::Hit, so isInitFailed can report failure
    // even after Initialize returned 0.
    m_impl->m_initFailed = sim::Hit(sim::call::IdxBrowseClient::isInitFailed);
    if (m_impl->m_version == 1) {
        typedef Indexing::BrowseRequestV1 V1;
        m_impl->m_v1Request.reset(new V1());
        m_impl->m_v1Request->setstring(V1::c_hostField, V1::c_hostTag, server->host, V1::c_classCheck, V1::c_hostCheck);
        m_impl->m_v1Request->setstring(V1::c_subclientField, V1::c_subclientTag, server->subclient, V1::c_classCheck,
                                       V1::c_subclientCheck);
        m_impl->m_v1Request->setint64(V1::c_lastSubclientField, V1::c_lastSubclientTag, server->lastSubclientId,
                                      V1::c_classCheck, V1::c_lastSubclientCheck);
        // A negative cycle count from the server gives an empty cycle list.
        CNMessageList cycles(static_cast<size_t>(server->cycles > 0 ? server->cycles : 0), Indexing::BackupCycle());
        m_impl->m_v1Request->setlistobject(V1::c_cyclesField, V1::c_cyclesTag, cycles, V1::c_classCheck,
                                           V1::c_cyclesCheck);
    }
    return 0;
}

int IdxBrowseClient::isIndexingV2BrowseRequest() const { return m_impl->m_version == 2 ? 1 : 0; }

std::string IdxBrowseClient::serializeRequest() const
{
    std::string xml;
    m_impl->m_request.serialize(xml);
    return xml;
}

int IdxBrowseClient::Browse(const databrowse::BrowseRequest* request, databrowse::BrowseResponseList& responses)
{
    // A null request keeps the one stored by Initialize. The patterns are read before the hit
    // check so that their count can go to sim::Hit.
    if (request)
        m_impl->m_request = *request;
    const std::vector<std::string> patterns = RequestPaths(m_impl->m_request);
    long long armed = -1;
    if (sim::Hit(sim::call::IdxBrowseClient::Browse, {std::to_string(patterns.size())}, &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    const sim::SimIndexServer* server =
        sim::Index().FindServer(static_cast<uint64_t>(MoverClientId(m_impl->m_request)));
    // The server is looked up again from the held request, but the version is still the one
    // Initialize recorded. A client whose index is version 1 or unknown gets -1 here.
    if (!server || m_impl->m_version != 2)
        return -1;

    // Built in place: an answer may carry a hundred thousand items.
    typedef databrowse::BrowseResponseList L;
    typedef databrowse::BrowseResponse R;
    typedef databrowse::BrowseData D;
    CNMessageList* list =
        responses.getlistobject(L::c_responsesField, L::c_responsesTag, L::c_classCheck, L::c_responsesCheck, true);
    if (!list)
        return -1;
    // Each call appends exactly one response, so repeated Browse calls on the same list add
    // further responses after the earlier ones.
    list->push_back(R());
    CNMessageBase& response = list->back();
    response.setint64(R::c_typeField, R::c_typeTag, server->responseType, R::c_classCheck, R::c_typeCheck);
    CNMessageBase* result = response.getObject(R::c_resultField, R::c_resultTag, R::c_classCheck, R::c_resultCheck,
                                               true, R::Result::c_class, R::Result::c_number);
    CNMessageList* items = result ? result->getlistobject(R::Result::c_itemsField, R::Result::c_itemsTag,
                                                          R::Result::c_classCheck, R::Result::c_itemsCheck, true)
                                  : nullptr;
    if (!items)
        return -1;
    const std::vector<const sim::SimIndexPath*> found = sim::Index().Match(patterns);
    // Reserving for every match first keeps the item list from regrowing while items are appended
    // one by one.
    items->reserve(found.size());
    for (const sim::SimIndexPath* p : found) {
        items->push_back(D());
        CNMessageBase& item = items->back();
        item.setstring(D::c_pathField, D::c_pathTag, p->path, D::c_classCheck, D::c_pathCheck);
        // The deps field is set only for a non-empty dependency string, so items without
        // dependencies carry no deps field.
        if (!p->deps.empty())
            item.setstring(D::c_depsField, D::c_depsTag, p->deps, D::c_classCheck, D::c_depsCheck);
    }
    return 0;
}

CNMessageBase* IdxBrowseClient::getV1BrowseReq()
{
    // Null on a hit, when no version-1 request was built (another version, or no successful
    // Initialize), or when the held message's tag is not the version-1 class check.
    if (sim::Hit(sim::call::IdxBrowseClient::getV1BrowseReq) || !m_impl->m_v1Request ||
        m_impl->m_v1Request->getTagID() != Indexing::BrowseRequestV1::c_classCheck)
        return nullptr;
    return m_impl->m_v1Request.get();
}
