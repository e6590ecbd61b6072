#pragma once

#include <vector>

#include "armgr/ArMgrRecords.h"

// The archive manager's client. Each query answers 0 when answered (a list may
// be empty), 1 when nothing matched, any other value on failure.
class ArMgrClientAPI {
public:
    static constexpr int c_nothingMatched = 1;  // E_ARCH_NO_AFILE

    ArMgrClientAPI() {}
    virtual ~ArMgrClientAPI() {}

    virtual int getArchFileListByTime(GetArchFileListByTimeArgs_t* args, GetArchFileListByTimeRet_t* ret);
    virtual int getArchFileListForJob(GetArchFileListForJobArgsFD_t* args,
                                      std::vector<GetArchFileListForJobRetFD_t>* ret);
    virtual int getArchFileListForInstance(GetArchFileListForInstanceArgs_t* args,
                                           GetArchFileListForInstanceRet_t* ret);
    virtual int getLastArchFileByApp(GetLastAfileByAppArgs_t* args, GetLastAfileByAppRet_t* ret);
    virtual int convertCopyIdToCopyPrecedence(ConvertCopyIdToCopyPrecedenceArgsFD_t* args,
                                              ConvertCopyIdToCopyPrecedenceRetFD_t* ret);
};
