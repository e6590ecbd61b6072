/*
 * Copies the path and the dependency string of one BrowseData answer item into a browseablePath_t.
 */
#include "index/IdxUtil.h"

#include "msg/databrowse/BrowseData.h"

void IdxUtil::populateBrowsablePath(browseablePath_t& out, const CNMessageBase& item)
{
    typedef databrowse::BrowseData D;
    out.path = item.getstring(D::c_pathField, D::c_pathTag, D::c_classCheck, D::c_pathCheck);
    out.dependencyList = item.getstring(D::c_depsField, D::c_depsTag, D::c_classCheck, D::c_depsCheck);
}
