/*
 * Forwards each index-lookup batch to the context's FetchIndexInfoCallBack and returns its answer.
 */
#include "context/FetchIndexInfoSendResOra.h"

#include "context/OraBaseContext.h"

int FetchIndexInfoSendResOra::function(FetchIndexInfoResp* batch) { return m_context.FetchIndexInfoCallBack(batch); }
