// What the control-agent election finds under its lock's name in the shared
// temporary folder, as ControlAgentLink::Elect sees it. The input's first
// byte chooses the kind (nothing, a regular file, a folder, a link to a
// file, a link to nothing, a FIFO, a file with a second name), the next two
// its mode bits, the fourth flags (1: another user owns it, where the run
// may give it away; 2: a second election follows) and the rest is the
// file's content. Whatever is there, the election never blocks, changes or
// follows it: only a name that was free makes this channel the starter, and
// then of an empty file of its own whose mode lets peers in but is never
// executable; only a regular file of this user with one name counts as the
// lock of another channel; everything else is foreign.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include <dirent.h>

#include "FuzzSupport.h"
#include "agentshared/ControlAgentLink.h"

namespace {

const size_t c_maxContent = 4096;
const uid_t c_otherUser = 65534;
const gid_t c_otherGroup = 65534;
// The mode peers create the lock with; the umask may take bits away.
const mode_t c_peerLockMode = ControlAgentLink::c_lockFileMode;

enum Kind { eNothing, eFile, eFolder, eLinkToFile, eLinkToNothing, eFifo, eSecondName, eKinds };

using fuzz::Check;

struct Paths {
    std::string folder;
    std::string lock;
    std::string secondName;
    std::string target;   // a file of this user outside the folder
    std::string missing;  // a name outside the folder where nothing is
};

const Paths& TheseTempPaths()
{
    static const Paths paths = [] {
        Paths p;
        p.folder = fuzz::TempDir() + "/shared";
        ::mkdir(p.folder.c_str(), 0700);
        p.lock = p.folder + "/ctrl.lock";
        p.secondName = p.folder + "/second";
        p.target = fuzz::TempDir() + "/target";
        p.missing = fuzz::TempDir() + "/missing";
        return p;
    }();
    return paths;
}

void RemoveAnything(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        ::rmdir(path.c_str());
    else
        ::unlink(path.c_str());
}

void Put(const std::string& path, const std::string& content, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    ::close(fd);
    Check(::chmod(path.c_str(), mode) == 0);
}

// What is under a name, to tell that nothing changed it.
struct Seen {
    bool exists = false;
    struct stat info = {};
    std::string content;
    std::string link;
};

Seen Look(const std::string& path)
{
    Seen seen;
    seen.exists = ::lstat(path.c_str(), &seen.info) == 0;
    if (!seen.exists)
        return seen;
    if (S_ISLNK(seen.info.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
        seen.link.assign(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISREG(seen.info.st_mode)) {
        // As root a file of any mode is read; otherwise one we may not read
        // still shows its size and times.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        char buffer[c_maxContent];
        const ssize_t got = fd >= 0 ? ::read(fd, buffer, sizeof(buffer)) : 0;
        if (got > 0)
            seen.content.assign(buffer, static_cast<size_t>(got));
        if (fd >= 0)
            ::close(fd);
    }
    return seen;
}

bool Same(const Seen& a, const Seen& b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return true;
    return a.info.st_ino == b.info.st_ino && a.info.st_mode == b.info.st_mode && a.info.st_uid == b.info.st_uid &&
           a.info.st_size == b.info.st_size && a.info.st_nlink == b.info.st_nlink &&
           a.info.st_mtim.tv_sec == b.info.st_mtim.tv_sec && a.info.st_mtim.tv_nsec == b.info.st_mtim.tv_nsec &&
           a.content == b.content && a.link == b.link;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    Check(dir != nullptr);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Paths& paths = TheseTempPaths();
    if (size > 4 + c_maxContent)
        return 0;
    const Kind kind = static_cast<Kind>(size > 0 ? data[0] % eKinds : eNothing);
    const mode_t mode = size > 2 ? static_cast<mode_t>((data[1] | data[2] << 8) & 07777) : 0600;
    const uint8_t flags = size > 3 ? data[3] : 0;
    const std::string content = size > 4 ? std::string(reinterpret_cast<const char*>(data) + 4, size - 4) : "";
    const bool root = ::geteuid() == 0;
    const bool otherOwner = (flags & 1) && root;
    const bool secondElection = (flags & 2) != 0;

    for (const std::string* path : {&paths.lock, &paths.secondName, &paths.target, &paths.missing})
        RemoveAnything(*path);
    switch (kind) {
    case eNothing:
        break;
    case eFile:
    case eSecondName:
        Put(paths.lock, content, mode);
        if (kind == eSecondName)
            Check(::link(paths.lock.c_str(), paths.secondName.c_str()) == 0);
        break;
    case eFolder:
        Check(::mkdir(paths.lock.c_str(), 0700) == 0 && ::chmod(paths.lock.c_str(), mode) == 0);
        break;
    case eLinkToFile:
        Put(paths.target, content, mode);
        Check(::symlink(paths.target.c_str(), paths.lock.c_str()) == 0);
        break;
    case eLinkToNothing:
        Check(::symlink(paths.missing.c_str(), paths.lock.c_str()) == 0);
        break;
    case eFifo:
        Check(::mkfifo(paths.lock.c_str(), 0600) == 0 && ::chmod(paths.lock.c_str(), mode) == 0);
        break;
    case eKinds:
        break;
    }
    if (otherOwner && kind != eNothing)
        Check(::lchown(paths.lock.c_str(), c_otherUser, c_otherGroup) == 0);

    const Seen before = Look(paths.lock);
    const Seen targetBefore = Look(paths.target);
    const std::set<std::string> entriesBefore = Entries(paths.folder);
    int error = -1;
    std::string refusal;
    const ControlAgentLink::Election election = ControlAgentLink::Elect(paths.lock, error, refusal);

    // Never through a link: neither the file it names nor the missing one changes.
    Check(Same(Look(paths.target), targetBefore));
    Check(!Look(paths.missing).exists);
    if (kind == eNothing) {
        Check(election == ControlAgentLink::eStarter && error == 0);
        const Seen made = Look(paths.lock);
        Check(made.exists && S_ISREG(made.info.st_mode) && made.info.st_uid == ::geteuid());
        Check(made.info.st_nlink == 1 && made.info.st_size == 0);
        Check((made.info.st_mode & 07777 & ~c_peerLockMode) == 0);
        Check(Entries(paths.folder) == std::set<std::string>{"ctrl.lock"});
    } else {
        // What was there stays as it was, and nothing is added beside it.
        Check(Same(Look(paths.lock), before));
        Check(Entries(paths.folder) == entriesBefore);
        const bool ownLock = kind == eFile && !otherOwner;
        // Without root's rights a lock its owner may not read cannot be opened to tell.
        const bool readable = root || (mode & S_IRUSR);
        if (ownLock && readable) {
            Check(election == ControlAgentLink::eLockExists && error == 0);
        } else {
            Check(election == ControlAgentLink::eLockForeign);
            Check(error != 0 && !refusal.empty());
        }
    }

    if (secondElection) {
        // The lock this channel made is one the next channel takes for a lock.
        const ControlAgentLink::Election again = ControlAgentLink::Elect(paths.lock, error, refusal);
        Check(again == (election == ControlAgentLink::eStarter ? ControlAgentLink::eLockExists : election));
    }
    return 0;
}
