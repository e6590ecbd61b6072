#pragma once

#include <memory>
#include <string>

#include "msg/databrowse/BrowseRequest.h"
#include "msg/databrowse/BrowseResponseList.h"

class CNMessageBase;

// The indexing library's browse client: one per browse. Initialize finds the
// data mover's index for the request; indexing version 2 then browses it
// directly, while for version 1 the client hands back the version-1 request
// (data mover and subclient) for a lookup through FetchIndexInfo.
class IdxBrowseClient {
public:
    IdxBrowseClient();
    virtual ~IdxBrowseClient();
    IdxBrowseClient(const IdxBrowseClient&) = delete;
    IdxBrowseClient& operator=(const IdxBrowseClient&) = delete;

    // 0 on success. The handlers may be null; `value` and `text` are passed
    // through to the index.
    int Initialize(const databrowse::BrowseRequest& request, void* responseHandler, int value, const char* text,
                   void* interruptHandler);
    bool isInitFailed() const;
    // Non-zero when indexing version 2 serves the request.
    int isIndexingV2BrowseRequest() const;
    std::string serializeRequest() const;
    // Browses the held request (a given request replaces it); 0 on success.
    int Browse(const databrowse::BrowseRequest* request, databrowse::BrowseResponseList& responses);
    // The version-1 request the client holds, or null; owned by the client.
    CNMessageBase* getV1BrowseReq();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
