/*
 * Wraps mount(2) calls, each of which first makes sure the process sits in a private mount
 * namespace. Every helper chains OwnNamespace(why) && (mount(...) == 0 || Failed(...)), so it
 * returns false with errno's text in `why` when either step fails.
 */
#include "tests/support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

const char* const c_proc = "/proc";
const char* const c_procType = "proc";
const char* const c_emptyType = "tmpfs";

// Always false, so it can end an || chain as the helper's result.
bool Failed(std::string& why, const std::string& what)
{
    why = what + ": " + std::strerror(errno);
    return false;
}

bool OwnNamespace(std::string& why)
{
    // Once set, later calls skip unsharing; it is set only after both steps below succeed.
    static bool own = false;
    if (own)
        return true;
    if (::unshare(CLONE_NEWNS) != 0)
        return Failed(why, "cannot take a mount namespace of its own");
    // Else a mount here would pass on to the namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed(why, "cannot make the mounts private");
    own = true;
    return true;
}

}  // namespace

bool PrivateMounts::HideProc(std::string& why)
{
    // A tmpfs mounted on /proc leaves an empty folder over the real process table.
    return OwnNamespace(why) &&
           (::mount(c_emptyType, c_proc, c_emptyType, 0, nullptr) == 0 || Failed(why, "cannot cover /proc"));
}

bool PrivateMounts::MountProcAt(const std::string& folder, std::string& why)
{
    return OwnNamespace(why) && (::mount(c_procType, folder.c_str(), c_procType, 0, nullptr) == 0 ||
                                 Failed(why, "cannot mount the process table"));
}

bool PrivateMounts::BindOver(const std::string& source, const std::string& target, std::string& why)
{
    return OwnNamespace(why) && (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 ||
                                 Failed(why, "cannot put " + source + " over " + target));
}

bool PrivateMounts::MountSmallDevice(const std::string& folder, size_t bytes, std::string& why)
{
    // For 4096 bytes the options read size=4096,mode=0700.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return OwnNamespace(why) && (::mount(c_emptyType, folder.c_str(), c_emptyType, 0, options.c_str()) == 0 ||
                                 Failed(why, "cannot mount a small device"));
}

bool PrivateMounts::MountFewEntries(const std::string& folder, size_t entries, std::string& why)
{
    // The root takes one of the file system's entries too.
    const std::string options = "nr_inodes=" + std::to_string(entries + 1) + ",mode=0700";
    return OwnNamespace(why) && (::mount(c_emptyType, folder.c_str(), c_emptyType, 0, options.c_str()) == 0 ||
                                 Failed(why, "cannot mount a device of few entries"));
}
