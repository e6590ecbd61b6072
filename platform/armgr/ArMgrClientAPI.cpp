/*
 * Answers the archive manager's client queries from the simulated archive manager's file list.
 * Every query first checks its two pointers and answers 2 if either is null. It then records the
 * call and its arguments through Hit, and if a fault is armed it returns the armed answer without
 * touching the result. Otherwise it clears the result and filters the simulated files. It answers
 * 0 when something matched and c_nothingMatched when nothing did.
 */
#include "armgr/ArMgrClientAPI.h"

#include <algorithm>
#include <string>

#include "sim/SimArchiveManager.h"
#include "sim/Simulation.h"

namespace {

const int c_answered = 0;
const int c_badArguments = 2;

std::string N(long long value) { return std::to_string(value); }

// Records the query; true when a fault was armed, whose answer is then the query's.
bool Hit(const sim::CallName& call, const std::vector<std::string>& args, int& answer)
{
    long long armed = 0;
    if (!sim::Hit(call, args, &armed))
        return false;
    // The armed answer is narrowed to int. A fault armed with 0 makes the query answer 0 while its
    // result keeps whatever the caller had put there.
    answer = static_cast<int>(armed);
    return true;
}

}  // namespace

int ArMgrClientAPI::getArchFileListByTime(GetArchFileListByTimeArgs_t* args, GetArchFileListByTimeRet_t* ret)
{
    if (!args || !ret)
        return c_badArguments;
    int failed = 0;
    if (Hit(sim::call::ArMgrClientAPI::getArchFileListByTime,
            {N(args->m_appId), N(args->m_instanceId), N(args->m_appType), N(args->m_clientId), N(args->m_dataType),
             N(args->m_beforeTime), N(args->m_fromTime), N(args->m_copyPrecedence), N(args->m_queryKind)},
            failed))
        return failed;
    ret->m_files.clear();
    ret->m_files.reserve(sim::SimArchiveManager::Get().Files().size());
    for (const sim::SimArchiveFile& f : sim::SimArchiveManager::Get().Files()) {
        // Application id -1 asks for every subclient of the instance.
        if (args->m_appId != 0 && args->m_appId != -1 && static_cast<int32_t>(f.appId) != args->m_appId)
            continue;
        // Each filter field left at 0 matches every file. File ids are narrowed to 32 bits before
        // the comparison, because the caller's fields are 32-bit.
        if (args->m_instanceId && static_cast<int32_t>(f.instanceId) != args->m_instanceId)
            continue;
        if (args->m_appType && f.appType != args->m_appType)
            continue;
        if (args->m_clientId && static_cast<int32_t>(f.clientId) != args->m_clientId)
            continue;
        if (args->m_dataType && f.dataType != args->m_dataType)
            continue;
        // Both time bounds are exclusive. With fromTime 100 and beforeTime 200, files created at
        // 100 and at 200 are skipped, and one created at 150 is kept.
        if (args->m_beforeTime && f.createTime >= args->m_beforeTime)
            continue;
        if (args->m_fromTime && f.createTime <= args->m_fromTime)
            continue;
        if (args->m_copyPrecedence && f.copyPrecedence != args->m_copyPrecedence)
            continue;
        ArchFileListByTimeElement_t e;
        // Ids and times are narrowed to the 32-bit fields of the answer record.
        e.m_archFileId = static_cast<int32_t>(f.id);
        e.m_name = f.name;
        e.m_fendralId = static_cast<int32_t>(f.fendralId);
        e.m_storagePolicyId = f.storagePolicyId;
        e.m_copyId = f.copyId;
        e.m_appId = static_cast<int32_t>(f.appId);
        e.m_dataType = f.dataType;
        e.m_createTime = static_cast<int32_t>(f.createTime);
        e.m_jobId = static_cast<int32_t>(f.jobId);
        e.m_selection = f.selection;
        e.m_snapData = f.snapData;
        e.m_snapCopy = f.snapCopy;
        e.m_sourceSnapJob = f.sourceSnapJob;
        e.m_flags = f.flags;
        ret->m_files.push_back(e);
    }
    return ret->m_files.empty() ? c_nothingMatched : c_answered;
}

int ArMgrClientAPI::getArchFileListForJob(GetArchFileListForJobArgsFD_t* args,
                                          std::vector<GetArchFileListForJobRetFD_t>* ret)
{
    if (!args || !ret)
        return c_badArguments;
    std::string types;
    // The file types are recorded as one space-separated argument: {1, 4} is recorded as "1 4",
    // and an empty list as an empty argument.
    for (int32_t type : args->m_fileTypes)
        types += (types.empty() ? "" : " ") + N(type);
    int failed = 0;
    if (Hit(sim::call::ArMgrClientAPI::getArchFileListForJob, {N(args->m_fendralId), N(args->m_jobId), types}, failed))
        return failed;
    ret->clear();
    for (const sim::SimArchiveFile& f : sim::SimArchiveManager::Get().Files()) {
        // The job id must match exactly, while a fendral id of 0 matches any. An empty type list
        // accepts every data type.
        if (f.jobId != args->m_jobId || (args->m_fendralId && f.fendralId != args->m_fendralId))
            continue;
        if (!args->m_fileTypes.empty() &&
            std::find(args->m_fileTypes.begin(), args->m_fileTypes.end(), f.dataType) == args->m_fileTypes.end())
            continue;
        GetArchFileListForJobRetFD_t r;
        r.m_leadingId = f.leadingId;
        r.m_size = f.size;
        r.m_archFileId = static_cast<uint64_t>(f.id);
        r.m_furtherId = f.furtherId;
        r.m_fileType = static_cast<uint64_t>(f.dataType);
        r.m_isSnapData = f.snapData != 0;
        r.m_name = f.name;
        ret->push_back(r);
    }
    return ret->empty() ? c_nothingMatched : c_answered;
}

int ArMgrClientAPI::getArchFileListForInstance(GetArchFileListForInstanceArgs_t* args,
                                               GetArchFileListForInstanceRet_t* ret)
{
    if (!args || !ret)
        return c_badArguments;
    int failed = 0;
    if (Hit(sim::call::ArMgrClientAPI::getArchFileListForInstance,
            {N(static_cast<long long>(args->m_archFileId)), N(static_cast<long long>(args->m_secondId)),
             N(args->m_flag)},
            failed))
        return failed;
    ret->m_files.clear();
    const auto& files = sim::SimArchiveManager::Get().Files();
    // The given archive file is located by id first; if it is absent the query answers
    // c_nothingMatched without looking at the other files.
    auto given = std::find_if(files.begin(), files.end(), [&](const sim::SimArchiveFile& f) {
        return static_cast<uint64_t>(f.id) == args->m_archFileId;
    });
    if (given == files.end())
        return c_nothingMatched;
    for (const sim::SimArchiveFile& f : files) {
        // The kept files are those of the same instance created strictly after the given one,
        // never the given file itself; files created at the same moment are skipped.
        if (f.instanceId != given->instanceId || f.createTime <= given->createTime || f.id == given->id)
            continue;
        ArchFileInfo_t info;
        info.m_name = f.name;
        info.m_subclientId = static_cast<int32_t>(f.appId);
        info.m_fileType = f.dataType;
        info.m_archFileId = static_cast<uint64_t>(f.id);
        ret->m_files.push_back(info);
    }
    return ret->m_files.empty() ? c_nothingMatched : c_answered;
}

int ArMgrClientAPI::getLastArchFileByApp(GetLastAfileByAppArgs_t* args, GetLastAfileByAppRet_t* ret)
{
    if (!args || !ret)
        return c_badArguments;
    int failed = 0;
    if (Hit(sim::call::ArMgrClientAPI::getLastArchFileByApp,
            {N(args->m_appId), N(args->m_fendralId), N(args->m_time), N(args->m_value4), N(args->m_value5),
             N(args->m_value6)},
            failed))
        return failed;
    // The pointer refers into the simulated file list and is read only before this query returns.
    const sim::SimArchiveFile* last = nullptr;
    for (const sim::SimArchiveFile& f : sim::SimArchiveManager::Get().Files()) {
        if (f.appId != args->m_appId || (args->m_fendralId && f.fendralId != args->m_fendralId))
            continue;
        if (args->m_time && f.createTime >= args->m_time)
            continue;
        // A strictly later time wins, so among files with the same latest creation time the first
        // in the list is answered. With m_time 0 there is no upper time bound.
        if (!last || f.createTime > last->createTime)
            last = &f;
    }
    if (!last)
        return c_nothingMatched;
    ret->m_archFileId = last->id;
    ret->m_jobId = last->jobId;
    ret->m_name = last->name;
    ret->m_lastArchTime = last->createTime;
    return c_answered;
}

int ArMgrClientAPI::convertCopyIdToCopyPrecedence(ConvertCopyIdToCopyPrecedenceArgsFD_t* args,
                                                  ConvertCopyIdToCopyPrecedenceRetFD_t* ret)
{
    if (!args || !ret)
        return c_badArguments;
    int failed = 0;
    if (Hit(sim::call::ArMgrClientAPI::convertCopyIdToCopyPrecedence, {N(args->m_storagePolicyId), N(args->m_copyId)},
            failed))
        return failed;
    int64_t precedence = 0;
    // A storage policy and copy pair that the simulated archive manager does not know answers
    // c_nothingMatched and leaves the precedence untouched.
    if (!sim::SimArchiveManager::Get().FindCopyPrecedence(args->m_storagePolicyId, args->m_copyId, precedence))
        return c_nothingMatched;
    ret->m_copyPrecedence = precedence;
    return c_answered;
}
