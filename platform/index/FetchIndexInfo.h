#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class FetchIndexInfoSendRes;

// The indexing-version-1 lookup: init reaches the data mover's index of a
// subclient, lookup delivers the index entries that match the query patterns
// in batches through the callback.
class FetchIndexInfo {
public:
    FetchIndexInfo();
    virtual ~FetchIndexInfo();
    FetchIndexInfo(const FetchIndexInfo&) = delete;
    FetchIndexInfo& operator=(const FetchIndexInfo&) = delete;

    void clearInitFlags(uint32_t mask);
    void setInitFlags(uint32_t mask);
    void setCacheType(uint32_t type);

    // 0 when the data mover's index was reached.
    int init(std::string& host, uint32_t fendralId, uint32_t lastSubclientId, uint32_t fromTime, uint32_t appType);
    // 0 on success; every batch went to `callback` first.
    int lookup(const std::list<std::string>& queries, FetchIndexInfoSendRes* callback);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
