#include "sim/SimArchiveManager.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// Reads the numeric keys of a section into the fields they name. A value that
// is not a number leaves the section unloaded and says so in the log.
template <typename Apply>
bool ReadNumbers(const Section& section, const char* where, Apply apply)
{
    for (const auto& entry : section) {
        if (entry.first == "name")
            continue;
        long long value = 0;
        if (!ParseNumber(entry.second, value)) {
            Simulation::Get().Log(
                {"Error", -1, where, "scenario value " + entry.first + " is not a number: [" + entry.second + "]"});
            return false;
        }
        if (!apply(entry.first, value)) {
            Simulation::Get().Log({"Error", -1, where, "unknown scenario key " + entry.first});
            return false;
        }
    }
    return true;
}

void LoadArchiveFile(const Section& section)
{
    SimArchiveFile f;
    auto it = section.find("name");
    if (it != section.end())
        f.name = it->second;
    const bool ok = ReadNumbers(section, "[archivefile]", [&f](const std::string& key, long long v) {
        const int32_t v32 = static_cast<int32_t>(v);
        if (key == "id")
            f.id = v;
        else if (key == "job")
            f.jobId = v;
        else if (key == "fendral")
            f.fendralId = v;
        else if (key == "instance")
            f.instanceId = v;
        else if (key == "app")
            f.appId = v;
        else if (key == "client")
            f.clientId = v;
        else if (key == "apptype")
            f.appType = v32;
        else if (key == "type")
            f.dataType = v32;
        else if (key == "time")
            f.createTime = v;
        else if (key == "storagepolicy")
            f.storagePolicyId = v32;
        else if (key == "copy")
            f.copyId = v32;
        else if (key == "copyprecedence")
            f.copyPrecedence = v32;
        else if (key == "size")
            f.size = v;
        else if (key == "selection")
            f.selection = v32;
        else if (key == "snapdata")
            f.snapData = v32;
        else if (key == "snapcopy")
            f.snapCopy = v32;
        else if (key == "sourcesnapjob")
            f.sourceSnapJob = v32;
        else if (key == "flags")
            f.flags = v32;
        else if (key == "leadingid")
            f.leadingId = v;
        else if (key == "furtherid")
            f.furtherId = v;
        else
            return false;
        return true;
    });
    if (ok)
        SimArchiveManager::Get().AddFile(f);
}

void LoadCopyPrecedence(const Section& section)
{
    long long policy = 0;
    long long copy = 0;
    long long precedence = 0;
    bool seenPolicy = false, seenCopy = false, seenPrecedence = false;
    const bool ok = ReadNumbers(section, "[copyprecedence]", [&](const std::string& key, long long v) {
        if (key == "storagepolicy") {
            policy = v;
            seenPolicy = true;
        } else if (key == "copy") {
            copy = v;
            seenCopy = true;
        } else if (key == "precedence") {
            precedence = v;
            seenPrecedence = true;
        } else
            return false;
        return true;
    });
    if (ok && seenPolicy && seenCopy && seenPrecedence)
        SimArchiveManager::Get().SetCopyPrecedence(policy, copy, precedence);
}

}  // namespace

SimArchiveManager& SimArchiveManager::Get()
{
    static SimArchiveManager* instance = new SimArchiveManager();
    return *instance;
}

SimArchiveManager::SimArchiveManager()
{
    Simulation::Get().RegisterModule([this] { Reset(); },
                                     {{"archivefile", LoadArchiveFile}, {"copyprecedence", LoadCopyPrecedence}});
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
    m_copyPrecedence[{storagePolicyId, copyId}] = precedence;
}

bool SimArchiveManager::FindCopyPrecedence(int64_t storagePolicyId, int64_t copyId, int64_t& precedence) const
{
    auto it = m_copyPrecedence.find({storagePolicyId, copyId});
    if (it == m_copyPrecedence.end())
        return false;
    precedence = it->second;
    return true;
}

}  // namespace sim
