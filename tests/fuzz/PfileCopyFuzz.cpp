// The copy of the parameter file that a table restore's task names into its
// staging folder, end to end. The input's first byte lays out the files: the
// staging folder the Oracle user's (0750), group-writable, root's, or a link
// to the Oracle user's (bits 0-1); the parameter file the Oracle user's, root's
// and readable by all, root's alone, or a link to the Oracle user's (bits
// 2-3); no file named (bit 4); the named file missing (bit 5); the umask 022,
// 077 or 0 (bits 6-7). Its first line, when not empty, replaces the staging
// path and its second the parameter file's path, each taken within the fuzz
// folder (a copy lands nowhere else); the rest is the file's content. Whatever the input, a copy is
// made only as the Oracle user's regular file with exactly mode 0640 and the
// file's content, no temporary file is left behind, nothing outside the
// staging folder changes, a failed step leaves no copy, and the parameter
// file's path handed on holds no control character.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/TaskOptionIds.h"
#include "host/HostUsers.h"
#include "host/SystemName.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"

namespace {

using fuzz::Check;
using namespace taskopt::tablerestore;

const size_t c_maxInput = 8192;
const long long c_jobId = 7;
const long c_instanceId = 7;
const unsigned c_clientId = 2;
const char* const c_generated = "tsrst7init.ora";
const mode_t c_copyMode = 0640;
const mode_t c_modeBits = 07777;
const uid_t c_rootUid = 0;
const char* const c_unprivilegedUser = "nobody";
const char* const c_victimText = "victim";

const uint8_t c_stagingMask = 0x3;
const uint8_t c_stagingGroupWritable = 1;
const uint8_t c_stagingRoots = 2;
const uint8_t c_stagingLink = 3;
const unsigned c_pfileShift = 2;
const uint8_t c_pfileMask = 0x3;
const uint8_t c_pfileRootsReadable = 1;
const uint8_t c_pfileRootsAlone = 2;
const uint8_t c_pfileLink = 3;
const uint8_t c_noneNamedBit = 0x10;
const uint8_t c_missingBit = 0x20;
const unsigned c_umaskShift = 6;
const mode_t c_umasks[] = {022, 077, 0, 022};

class TableRestoreContext : public fuzz::FuzzContext {
public:
    explicit TableRestoreContext(unsigned long long mode)
    {
        SetJobId(c_jobId);
        SetJobMode(mode);
        SetAppType(KY_APPTYPE_ORACLE);
        SetInstanceId(c_instanceId);
        SetClientId(c_clientId);
        SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        m_instance = new OracleInstance(c_instanceId);
    }
};

// The Oracle user of the copy: the unprivileged user when this process is
// root, else this process's own, the only one it can act as.
HostUser OracleUser()
{
    HostUser user;
    if (::geteuid() == c_rootUid)
        HostUsers::ByName(c_unprivilegedUser, user);
    else
        HostUsers::ById(static_cast<uint32_t>(::geteuid()), user);
    return user;
}

void Give(const std::string& path, const HostUser& user, mode_t mode)
{
    if (::geteuid() == c_rootUid)
        ::lchown(path.c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid));
    ::chmod(path.c_str(), mode);
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Layout {
    std::string stagingFolder;  // where a copy may land
    std::string staging;        // the staging path the task names
    std::string pfile;          // the path the task names
    std::string victim;         // a file nothing may change
};

Layout LayOut(uint8_t flags, const HostUser& oracle, const std::string& content)
{
    const std::string root = fuzz::TempDir() + "/run";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root, ignored);
    ::chmod(root.c_str(), 0711);
    Layout layout;
    layout.victim = root + "/victim";
    std::ofstream(layout.victim) << c_victimText;

    layout.stagingFolder = root + "/staging";
    std::filesystem::create_directory(layout.stagingFolder, ignored);
    layout.staging = layout.stagingFolder;
    switch (flags & c_stagingMask) {
    case c_stagingGroupWritable:
        Give(layout.stagingFolder, oracle, 0770);
        break;
    case c_stagingRoots:
        ::chmod(layout.stagingFolder.c_str(), 0700);
        break;
    case c_stagingLink:
        Give(layout.stagingFolder, oracle, 0750);
        layout.staging = root + "/linked-staging";
        ::symlink(layout.stagingFolder.c_str(), layout.staging.c_str());
        break;
    default:
        Give(layout.stagingFolder, oracle, 0750);
        break;
    }

    const std::string file = root + "/user_init.ora";
    layout.pfile = file;
    if (!(flags & c_missingBit)) {
        std::ofstream(file, std::ios::binary) << content;
        switch ((flags >> c_pfileShift) & c_pfileMask) {
        case c_pfileRootsReadable:
            ::chmod(file.c_str(), 0644);
            break;
        case c_pfileRootsAlone:
            ::chmod(file.c_str(), 0600);
            break;
        case c_pfileLink:
            Give(file, oracle, 0600);
            layout.pfile = root + "/linked_init.ora";
            ::symlink(file.c_str(), layout.pfile.c_str());
            break;
        default:
            Give(file, oracle, 0600);
            break;
        }
    }
    if (flags & c_noneNamedBit)
        layout.pfile.clear();
    return layout;
}

// A path the input names, within the fuzz folder.
std::string Named(const std::string& text) { return fuzz::TempDir() + text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > c_maxInput)
        return 0;
    // The Oracle user passes through the fuzz folder to the files laid out.
    static const bool configured =
        (setenv("ORA_REGISTRY_ROOT", fuzz::TempDir().c_str(), 1), ::chmod(fuzz::TempDir().c_str(), 0711), true);
    (void)configured;
    fuzz::ResetSimulation();
    const HostUser oracle = OracleUser();
    if (oracle.name.empty())
        return 0;
    const uint8_t flags = data[0];
    const std::vector<std::string> lines = fuzz::Lines(data + 1, size - 1, 2);
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t i = 0; i < 2 && !rest.empty(); ++i) {
        const size_t newline = rest.find('\n');
        rest = newline == std::string::npos ? std::string() : rest.substr(newline + 1);
    }
    Layout layout = LayOut(flags, oracle, rest);
    if (lines.size() > 0 && !lines[0].empty())
        layout.staging = Named(lines[0]);
    if (lines.size() > 1 && !lines[1].empty())
        layout.pfile = Named(lines[1]);

    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::AppMgr()
        .AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl")
        .Set("connectUser", "sys")
        .Set("oracleVersion", "19.3.0.0")
        .Set("oracleHome", "/u01/src")
        .Set("oracleUser", oracle.name);
    sim::JobManager()
        .SetOption(c_jobId, c_optStagingPath, layout.staging)
        .SetOption(c_jobId, c_optAuxPfile, layout.pfile)
        .SetOption(c_jobId, taskopt::restore::c_optNoCatalog, int64_t(1));

    TableRestoreContext context(OraBaseContext::eJmRestore | OraBaseContext::eJmDataRestorePhase |
                                OraBaseContext::eJmTableRestore);
    const mode_t before = ::umask(c_umasks[flags >> c_umaskShift]);
    const TAVError err = context.LoadAuxiliaryInstance();
    ::umask(before);

    const std::string copy = layout.stagingFolder + "/" + c_generated;
    const std::vector<std::string> entries = Entries(layout.stagingFolder);
    Check(entries.empty() || (entries.size() == 1 && entries[0] == c_generated));
    Check(Content(layout.victim) == c_victimText);
    if (err.IsError()) {
        Check(entries.empty());
        return 0;
    }
    Check(!SystemName::HoldsControl(context.GetTableRestoreOptions()->m_auxPfile));
    if (entries.empty())
        return 0;
    struct stat info;
    Check(::lstat(copy.c_str(), &info) == 0);
    Check(S_ISREG(info.st_mode));
    Check(info.st_uid == static_cast<uid_t>(oracle.uid));
    Check((info.st_mode & c_modeBits) == c_copyMode);
    const std::string file = fuzz::TempDir() + "/run/user_init.ora";
    if (layout.pfile == file)
        Check(Content(copy) == rest);
    return 0;
}
