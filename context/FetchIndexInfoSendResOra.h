#pragma once

#include "index/FetchIndexInfoSendRes.h"

class OraBaseContext;

// Hands every batch of an index lookup to the context that asked for it. It
// must not outlive that context.
class FetchIndexInfoSendResOra : public FetchIndexInfoSendRes {
public:
    explicit FetchIndexInfoSendResOra(OraBaseContext& context) : FetchIndexInfoSendRes(nullptr), m_context(context) {}
    int function(FetchIndexInfoResp* batch) override;

private:
    OraBaseContext& m_context;
};
