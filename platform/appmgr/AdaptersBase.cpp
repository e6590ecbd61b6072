#include "appmgr/AdaptersBase.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "util/CXqError.h"
#include "util/FXErrorUtil.h"

void AppMgrSetError(CXqError* err, const char* signature, const std::string& text)
{
    if (err)
        *err = FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, signature, __LINE__), -1, "%s", text.c_str());
}

void AdaptersBase::setError(CXqError* err, const std::string& text)
{
    m_errorText = text;
    AppMgrSetError(err, "AdaptersBase", text);
}
