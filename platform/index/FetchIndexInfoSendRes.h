#pragma once

#include "index/FetchIndexInfoResp.h"

// The callback of an index lookup: `function` is called once for every batch
// of answers the lookup delivers, on the caller's thread.
class FetchIndexInfoSendRes {
public:
    explicit FetchIndexInfoSendRes(FetchIndexInfoResp* item = nullptr) : m_item(item) {}
    virtual ~FetchIndexInfoSendRes() = default;
    FetchIndexInfoSendRes(const FetchIndexInfoSendRes&) = delete;
    FetchIndexInfoSendRes& operator=(const FetchIndexInfoSendRes&) = delete;

    virtual int function(FetchIndexInfoResp* batch) = 0;

protected:
    FetchIndexInfoResp* m_item;  // not owned
};
