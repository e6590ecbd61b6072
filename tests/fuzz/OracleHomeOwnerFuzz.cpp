// The Oracle OS user read off a home that the server or a restore task names.
// The input's first byte lays out a home in the fuzz folder: its server
// executable a regular file, a link to another owner's file, a folder or
// nothing (bits 0-1), of the unprivileged user or of root (bit 2). The rest
// is the path asked about, a leading '~' standing for that home. Whatever the
// path, an owner is found only for what it plainly names (absolute, no ".."
// component, no control character) through no link and is no link: a known
// user, never root, who owns that very entry; otherwise no owner is named.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "context/OracleHomeOwner.h"
#include "event/EvEvent.h"
#include "host/HostUsers.h"
#include "host/files/NamedPath.h"
#include "host/files/PathWalk.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const uint8_t c_kindMask = 0x3;
const uint8_t c_rootsBit = 0x4;
const uint8_t c_kindFile = 0;
const uint8_t c_kindLink = 1;
const uint8_t c_kindFolder = 2;
const uid_t c_rootUid = 0;
const char c_homeMark = '~';
const char* const c_unprivilegedUser = "nobody";

// The owner of the files laid out: the unprivileged user when this process may
// give files away, else this process's own user.
uid_t LaidOutOwner(bool roots)
{
    if (::geteuid() != c_rootUid)
        return ::geteuid();
    if (roots)
        return c_rootUid;
    HostUser user;
    return HostUsers::ByName(c_unprivilegedUser, user) ? static_cast<uid_t>(user.uid) : c_rootUid;
}

std::string LayOut(uint8_t flags)
{
    const std::string home = fuzz::TempDir() + "/home";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::create_directories(home + "/bin", ignored);
    const std::string executable = home + "/bin/oracle";
    const std::string target = fuzz::TempDir() + "/target";
    std::ofstream(target) << "";
    const uid_t owner = LaidOutOwner((flags & c_rootsBit) != 0);
    ::lchown(target.c_str(), owner, static_cast<gid_t>(-1));
    switch (flags & c_kindMask) {
    case c_kindFile:
        std::ofstream(executable) << "";
        ::lchown(executable.c_str(), owner, static_cast<gid_t>(-1));
        break;
    case c_kindLink:
        ::symlink(target.c_str(), executable.c_str());
        break;
    case c_kindFolder:
        std::filesystem::create_directory(executable, ignored);
        ::lchown(executable.c_str(), owner, static_cast<gid_t>(-1));
        break;
    default:
        break;
    }
    return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::string home = LayOut(data[0]);
    std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!path.empty() && path[0] == c_homeMark)
        path = home + path.substr(1);

    EvEvent event;
    std::string owner = "preset";
    const CXqError error = OracleHomeOwner::Find(&event, path, owner);
    if (error.IsError()) {
        Check(owner.empty());
        return 0;
    }
    std::string refusal;
    Check(NamedPath::IsConfined(path, refusal));
    HostUser user;
    Check(!owner.empty() && HostUsers::ByName(owner, user));
    Check(user.uid != c_rootUid);
    struct stat entry;
    std::string reached;
    for (const std::string& part : PathWalk::Components(path)) {
        reached += "/" + part;
        Check(::lstat(reached.c_str(), &entry) == 0);
        Check(!S_ISLNK(entry.st_mode));
    }
    Check(::lstat(path.c_str(), &entry) == 0);
    Check(entry.st_uid == user.uid);
    return 0;
}
