/*
 * Keeps the simulated archive manager's records: archive files in the order added, and a
 * precedence per storage-policy copy keyed by the (policy, copy) pair. The constructor registers a
 * reset hook and the [archivefile] and [copyprecedence] scenario sections with the simulation.
 * Their loaders read each key into a record and hand it to AddFile or SetCopyPrecedence. Reset
 * empties both stores. Tests may also call the adders directly, and readers query through Files
 * and FindCopyPrecedence.
 */
#include "sim/SimArchiveManager.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// A section with a value that is not what its key holds is not loaded.
void LoadArchiveFile(const Section& v)
{
    SimArchiveFile f;
    f.name = v.Text("name");
    f.id = v.Id("id");
    f.jobId = v.Id("job");
    f.fendralId = v.Id("fendral");
    f.instanceId = v.Id("instance");
    f.appId = v.Id("app");
    f.clientId = v.Id("client");
    // Keys read with the record's own field as fallback keep the struct defaults when absent, so
    // dataType stays 1 and selection stays 1.
    f.appType = v.Int32("apptype", f.appType);
    f.dataType = v.Int32("type", f.dataType);
    f.createTime = v.Id("time");
    f.storagePolicyId = v.Int32("storagepolicy", f.storagePolicyId);
    f.copyId = v.Int32("copy", f.copyId);
    f.copyPrecedence = v.Int32("copyprecedence", f.copyPrecedence);
    f.size = v.Id("size");
    f.selection = v.Int32("selection", f.selection);
    f.snapData = v.Int32("snapdata", f.snapData);
    f.snapCopy = v.Int32("snapcopy", f.snapCopy);
    f.sourceSnapJob = v.Int32("sourcesnapjob", f.sourceSnapJob);
    f.flags = v.Int32("flags", f.flags);
    f.leadingId = v.Id("leadingid");
    f.furtherId = v.Id("furtherid");
    // The Once key is the file id, so of two sections with id = 17 only the first reaches AddFile.
    if (v.Complete() && v.Once("id", std::to_string(f.id), "archive file " + std::to_string(f.id)))
        SimArchiveManager::Get().AddFile(f);
}

void LoadCopyPrecedence(const Section& v)
{
    const int64_t policy = v.Int64("storagepolicy");
    const int64_t copy = v.Int64("copy");
    const int64_t precedence = v.Int64("precedence");
    // The Once key joins policy and copy: policy 4, copy 2 gives "4 2". A second section for that
    // pair is turned away, while copy 2 of policy 5 is still loaded.
    if (v.Complete({"storagepolicy", "copy", "precedence"}) &&
        v.Once("copy", std::to_string(policy) + " " + std::to_string(copy),
               "copy " + std::to_string(copy) + " of storage policy " + std::to_string(policy)))
        SimArchiveManager::Get().SetCopyPrecedence(policy, copy, precedence);
}

}  // namespace

SimArchiveManager& SimArchiveManager::Get()
{
    // Created on the heap and never destroyed, so the reset hook registered with its address stays
    // callable for the process's whole life.
    static SimArchiveManager* instance = new SimArchiveManager();
    return *instance;
}

SimArchiveManager::SimArchiveManager()
{
    // Registers the reset hook and, per section name, the keys it accepts and the loader that
    // turns a section into records.
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"archivefile",
          {"name",           "id",        "job",       "fendral",  "instance",      "app",
           "client",         "apptype",   "type",      "time",     "storagepolicy", "copy",
           "copyprecedence", "size",      "selection", "snapdata", "snapcopy",      "sourcesnapjob",
           "flags",          "leadingid", "furtherid"},
          LoadArchiveFile},
         {"copyprecedence", {"storagepolicy", "copy", "precedence"}, LoadCopyPrecedence}});
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
const bool g_registered = (SimArchiveManager::Get(), true);
}  // namespace

void SimArchiveManager::Reset()
{
    m_files.clear();
    m_copyPrecedence.clear();
}

SimArchiveFile& SimArchiveManager::AddFile(const SimArchiveFile& file)
{
    // The returned reference points into the vector, so a later push_back that reallocates leaves
    // it dangling.
    m_files.push_back(file);
    return m_files.back();
}

SimArchiveFile& SimArchiveManager::AddFile(int64_t id, int64_t jobId, int32_t dataType, const std::string& name)
{
    SimArchiveFile file;
    file.id = id;
    file.jobId = jobId;
    file.dataType = dataType;
    file.name = name;
    return AddFile(file);
}

void SimArchiveManager::SetCopyPrecedence(int64_t storagePolicyId, int64_t copyId, int64_t precedence)
{
    // Setting the same pair again overwrites the earlier precedence rather than keeping both.
    m_copyPrecedence[{storagePolicyId, copyId}] = precedence;
}

bool SimArchiveManager::FindCopyPrecedence(int64_t storagePolicyId, int64_t copyId, int64_t& precedence) const
{
    auto it = m_copyPrecedence.find({storagePolicyId, copyId});
    // On a miss the out-parameter is left untouched, so callers must check the result before
    // reading it.
    if (it == m_copyPrecedence.end())
        return false;
    precedence = it->second;
    return true;
}

}  // namespace sim
