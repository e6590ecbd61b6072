// A snapshot clone's rebalance description: the configuration value named
// after the clone's SID, or the task's path, and the file it names. The
// input's first byte chooses: the task names the file, else the configuration
// (bit 0); the clone's home belongs to root, else to the unprivileged user
// (bit 1); the file is a link to the home owner's file (bit 2); the file is
// missing (bit 3). Its first line is the clone's SID, its second, when not
// empty, the path named (within the fuzz folder); the rest is the file's
// content. Whatever the input, the description is taken only from a file read
// as the owner of the clone's home, never root: one line, without a NUL,
// that parses as the description and is the file's text up to its first NUL
// without its line breaks; and no log line carries a line break of the SID.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "common/TaskOptionIds.h"
#include "host/HostUsers.h"
#include "jobmgr/EvRstTask.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"
#include "tav/ASMMirrorInfo.h"

namespace {

using fuzz::Check;
using namespace taskopt::snapclone;

const size_t c_maxInput = 8192;
const long long c_jobId = 9;
const char* const c_section = "OracleAgent";
const char* const c_keyPrefix = "sINSTANTCLONE_ASMREBALANCE_INPUTFILE_FOR_";
const uid_t c_rootUid = 0;
const char* const c_unprivilegedUser = "nobody";
const int32_t c_reservePeriod = 1;

const uint8_t c_byTaskBit = 0x1;
const uint8_t c_rootsHomeBit = 0x2;
const uint8_t c_linkBit = 0x4;
const uint8_t c_missingBit = 0x8;

class CloneContext : public fuzz::FuzzContext {
public:
    CloneContext()
    {
        SetJobId(c_jobId);
        SetJobMode(OraBaseContext::eJmRestore | OraBaseContext::eJmDataRestorePhase | OraBaseContext::eJmSnapshot |
                   OraBaseContext::eJmSnapClone);
        SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        m_regSectionName = c_section;
    }
};

HostUser HomeOwner(bool roots)
{
    HostUser user;
    if (::geteuid() != c_rootUid)
        HostUsers::ById(static_cast<uint32_t>(::geteuid()), user);
    else if (roots)
        HostUsers::ById(c_rootUid, user);
    else
        HostUsers::ByName(c_unprivilegedUser, user);
    return user;
}

void Give(const std::string& path, const HostUser& user, mode_t mode)
{
    if (::geteuid() == c_rootUid)
        ::lchown(path.c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid));
    ::chmod(path.c_str(), mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > c_maxInput)
        return 0;
    // The home's owner passes through the fuzz folder to the files laid out.
    static const bool configured = (setenv("ORA_REGISTRY_ROOT", (fuzz::TempDir() + "/registry").c_str(), 1),
                                    ::chmod(fuzz::TempDir().c_str(), 0711), true);
    (void)configured;
    fuzz::ResetSimulation();
    const uint8_t flags = data[0];
    const HostUser owner = HomeOwner((flags & c_rootsHomeBit) != 0);
    if (owner.name.empty())
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data + 1, size - 1, 2);
    std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t i = 0; i < 2 && !content.empty(); ++i) {
        const size_t newline = content.find('\n');
        content = newline == std::string::npos ? std::string() : content.substr(newline + 1);
    }
    const std::string sid = lines.empty() ? std::string() : lines[0];

    const std::string root = fuzz::TempDir() + "/run";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root + "/home/bin", ignored);
    ::chmod(root.c_str(), 0711);
    const std::string executable = root + "/home/bin/oracle";
    std::ofstream(executable) << "";
    Give(executable, owner, 0755);
    const std::string file = root + "/rebalance.xml";
    std::string named = file;
    if (!(flags & c_missingBit)) {
        std::ofstream(file, std::ios::binary) << content;
        Give(file, owner, 0600);
        if (flags & c_linkBit) {
            named = root + "/linked.xml";
            ::symlink(file.c_str(), named.c_str());
        }
    }
    if (lines.size() > 1 && !lines[1].empty())
        named = fuzz::TempDir() + lines[1];

    sim::JobManager()
        .SetOption(c_jobId, c_optSid, sid)
        .SetOption(c_jobId, c_optReservePeriod, int64_t(c_reservePeriod))
        .SetOption(c_jobId, c_optOracleHome, root + "/home")
        .SetOption(c_jobId, c_optOsUser, "oracle")
        .SetOption(c_jobId, c_optStagingPath, "/stage")
        .SetBoolOption(c_jobId, c_optRebalanceGiven, (flags & c_byTaskBit) != 0)
        .SetOption(c_jobId, c_optRebalancePath, named);
    const std::string key = c_keyPrefix + boost::algorithm::to_upper_copy(sid);
    std::filesystem::remove_all(fuzz::TempDir() + "/registry", ignored);
    if (!(flags & c_byTaskBit) && key.find('\0') == std::string::npos)
        RegistryStore::Write(c_section, key, named);

    CloneContext context;
    const TAVError err = context.LoadSnapCloneParameters();
    const CloneSnapParameters& clone = context.GetCloneSnapParameters();
    if (!sid.empty() && sid.find_first_of("\r\x1b") != std::string::npos)
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            Check(line.text.find(sid) == std::string::npos);
    if (err.IsError() || !clone.m_rebalanceFile)
        return 0;
    Check(owner.uid != c_rootUid);
    const std::string& text = clone.m_asmRebalance;
    Check(text.find('\n') == std::string::npos && text.find('\0') == std::string::npos);
    Tav::ASMMirrorInfo mirror;
    Check(mirror.unserialize(text) == 0);
    if (named == file || named == root + "/linked.xml") {
        std::string expected = content.substr(0, std::strlen(content.c_str()));
        expected.erase(std::remove(expected.begin(), expected.end(), '\n'), expected.end());
        Check(text == expected);
    }
    return 0;
}
