/*
 * Keeps the host of a data mover's index between init and lookup. init stores the host once
 * sim::Index() knows it and marks the object ready. lookup then matches the query patterns against
 * that index and passes the matches to the callback in batches sized by the server's batch value.
 * The init flags and cache type are used only as arguments that init passes to sim::Hit.
 */
#include "index/FetchIndexInfo.h"

#include <vector>

#include "index/FetchIndexInfoSendRes.h"
#include "sim/CallNames.h"
#include "sim/SimIndex.h"
#include "sim/Simulation.h"

namespace {
const uint32_t c_defaultCacheType = 1;
const uint32_t c_firstInitFlags = 0x1;
}  // namespace

struct FetchIndexInfo::Impl {
    uint32_t m_initFlags = c_firstInitFlags;
    uint32_t m_cacheType = c_defaultCacheType;
    std::string m_host;
    bool m_ready = false;
};

FetchIndexInfo::FetchIndexInfo() : m_impl(new Impl) {}

FetchIndexInfo::~FetchIndexInfo() = default;

void FetchIndexInfo::clearInitFlags(uint32_t mask) { m_impl->m_initFlags &= ~mask; }

void FetchIndexInfo::setInitFlags(uint32_t mask) { m_impl->m_initFlags |= mask; }

void FetchIndexInfo::setCacheType(uint32_t type) { m_impl->m_cacheType = type; }

int FetchIndexInfo::init(std::string& host, uint32_t fendralId, uint32_t lastSubclientId, uint32_t fromTime,
                         uint32_t appType)
{
    // On a hit, the armed value is returned. An armed 0 is turned into -1, so a hit never reads as
    // success.
    long long armed = -1;
    if (sim::Hit(sim::call::FetchIndexInfo::init,
                 {host, std::to_string(fendralId), std::to_string(lastSubclientId), std::to_string(fromTime),
                  std::to_string(appType), sim::Hex(m_impl->m_initFlags), std::to_string(m_impl->m_cacheType)},
                 &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    if (!sim::Index().FindServerByHost(host))
        return -1;
    m_impl->m_host = host;
    m_impl->m_ready = true;
    return 0;
}

int FetchIndexInfo::lookup(const std::list<std::string>& queries, FetchIndexInfoSendRes* callback)
{
    long long armed = -1;
    if (sim::Hit(sim::call::FetchIndexInfo::lookup, {std::to_string(queries.size())}, &armed))
        return armed != 0 ? static_cast<int>(armed) : -1;
    const sim::SimIndexServer* server = sim::Index().FindServerByHost(m_impl->m_host);
    // A lookup before a successful init fails here, and so does one whose host has since left the
    // index.
    if (!m_impl->m_ready || !server || !callback)
        return -1;
    const std::vector<const sim::SimIndexPath*> found =
        sim::Index().Match(std::vector<std::string>(queries.begin(), queries.end()));
    FetchIndexInfoResp batch;
    for (size_t i = 0; i < found.size(); ++i) {
        FInfoRespItem item;
        item.path = found[i]->path;
        item.valid = found[i]->valid;
        batch.items.push_back(std::move(item));
        // A batch is sent when it reaches the server's batch size or at the last match. For
        // example, batch 2 and five matches give batches of 2, 2 and 1. With no match the callback
        // is never called.
        if (batch.items.size() == server->batch || i + 1 == found.size()) {
            callback->function(&batch);
            batch.items.clear();
        }
    }
    return 0;
}
