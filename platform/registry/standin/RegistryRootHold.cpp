#include "registry/standin/RegistryRootHold.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/FileDescriptor.h"
#include "host/ProcessWideMutex.h"
#include "host/files/PathWalk.h"
#include "util/standin/StandinSettings.h"

namespace {

const char* const c_notUsed = "; the registry is not used";

typedef std::shared_ptr<RegistryRootHold::Folder> OwnedFolder;

// What keeps the folder `st` from serving as the root `shown`; empty when
// nothing does: nobody but root or this user may change what it holds.
std::string Unsafe(const struct stat& st, const std::string& shown)
{
    if (!S_ISDIR(st.st_mode))
        return shown + " is not a folder";
    if (!PathWalk::IsTrustedOwner(st.st_uid))
        return "folder " + shown + " belongs to user id " + std::to_string(st.st_uid);
    if (!PathWalk::IsClosed(st)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "folder " + shown + " is open to others' writes (mode " + mode + ")";
    }
    return std::string();
}

void Refuse(const std::string& why)
{
    StandinSettings::Tell(StandinSettings::Named(StandinSettings::c_registryRoot) + ": " + why + c_notUsed);
}

// The one root this process holds, and the path it was found by.
class Holder {
public:
    static Holder& Get()
    {
        static Holder* holder = new Holder();  // never destroyed: used until exit
        return *holder;
    }

    // The folder held for `root`; asking for another root lets the held one go.
    OwnedFolder Held(const std::string& root)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        if (m_root != root) {
            m_folder.reset();
            m_root.clear();
        }
        return m_folder;
    }

    void Hold(const std::string& root, const OwnedFolder& folder)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        m_root = root;
        m_folder = folder;
    }

    void LetGo(const OwnedFolder& folder)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        if (m_folder == folder) {
            m_folder.reset();
            m_root.clear();
        }
    }

private:
    Holder() = default;

    ProcessWideMutex m_mutex;
    std::string m_root;
    OwnedFolder m_folder;
};

RegistryRootHold::BetweenLookAndMake& MakeHook()
{
    static RegistryRootHold::BetweenLookAndMake hook;
    return hook;
}

// Walks the way to `root` from "/" and opens the folder it names.
RegistryRootHold::Outcome Walk(const std::string& root, OwnedFolder& folder)
{
    std::vector<std::string> parts;
    std::string why;
    if (!StandinSettings::FolderParts(root, parts, why, true)) {
        Refuse(why);
        return RegistryRootHold::Outcome::Refused;
    }
    PathWalk::Stop stop;
    const FileDescriptor way = PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, stop, why);
    if (!way.IsOpen()) {
        if (stop.reason == PathWalk::Stop::eUnopened && stop.error == ENOENT)
            return RegistryRootHold::Outcome::Missing;
        Refuse(StandinSettings::Said(stop, parts, true));
        return RegistryRootHold::Outcome::Refused;
    }
    // The walk's descriptor only names the folder; reads, the lock file and
    // the syncs of a write need it open.
    const int fd = ::openat(way.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    const std::string shown = StandinSettings::Shown(root);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        Refuse(shown + ": " + std::strerror(fd < 0 ? error : errno));
        if (fd >= 0)
            ::close(fd);
        return RegistryRootHold::Outcome::Refused;
    }
    folder = std::make_shared<RegistryRootHold::Folder>(fd, st.st_dev, st.st_ino);
    why = Unsafe(st, shown);
    if (why.empty())
        return RegistryRootHold::Outcome::Held;
    folder.reset();
    Refuse(why);
    return RegistryRootHold::Outcome::Refused;
}

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_holderMadeAtLoad = (Holder::Get(), true);

}  // namespace

void RegistryRootHold::SetBetweenLookAndMake(BetweenLookAndMake hook) { MakeHook() = std::move(hook); }

RegistryRootHold::Folder::~Folder()
{
    if (m_owned)
        ::close(m_fd);
}

RegistryRootHold::Outcome RegistryRootHold::Open(const std::string& root, bool make, Shared& folder)
{
    Holder& holder = Holder::Get();
    const OwnedFolder held = holder.Held(root);
    if (held) {
        struct stat st {};
        const bool same = ::fstat(held->Fd(), &st) == 0 && st.st_dev == held->Dev() && st.st_ino == held->Ino();
        if (same && st.st_nlink > 0) {
            // Only its owner could have changed it, but a root opened to others is not used.
            const std::string why = Unsafe(st, StandinSettings::Shown(root));
            if (!why.empty()) {
                Refuse(why);
                return Outcome::Refused;
            }
            folder = held;
            return Outcome::Held;
        }
        if (!same)
            held->Disown();
        holder.LetGo(held);
    }
    OwnedFolder walked;
    Outcome outcome = Walk(root, walked);
    // A root found made may be one a neighbouring making refused further on
    // took back before it was walked to here: made again, as Make would.
    for (int walks = 0; outcome == Outcome::Missing && make && walks < PathWalk::c_makeWalks; ++walks) {
        if (MakeHook())
            MakeHook()(root);
        // Each missing folder is made in the one before it, never through a link.
        std::vector<std::string> parts;
        std::string why;
        if (!StandinSettings::FolderParts(root, parts, why, true)) {
            Refuse(why);
            return Outcome::Refused;
        }
        PathWalk::Stop stop;
        if (!PathWalk::Make(parts, parts.size(), true, stop, why).IsOpen()) {
            Refuse(StandinSettings::Said(stop, parts, true));
            return Outcome::Refused;
        }
        outcome = Walk(root, walked);
    }
    if (outcome != Outcome::Held)
        return outcome;
    holder.Hold(root, walked);
    folder = walked;
    return outcome;
}
