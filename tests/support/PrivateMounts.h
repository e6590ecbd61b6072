#pragma once

#include <cstddef>
#include <string>

// Mounts that only the calling process (a test's forked child) sees: the
// first call moves it into a mount namespace of its own, whose changes reach
// neither the test process nor the host. Each answers false, with the reason
// in `why`, where the process may not (it is not privileged).
class PrivateMounts {
public:
    // Puts an empty folder over /proc, as on a host where none is mounted.
    static bool HideProc(std::string& why);
    // Mounts the process table at `folder` too, as another name for it.
    static bool MountProcAt(const std::string& folder, std::string& why);
    // Puts the file `source` over the file `target`, which must be there: a
    // device that only a mount can put at a name elsewhere (a terminal).
    static bool BindOver(const std::string& source, const std::string& target, std::string& why);
    // Mounts an empty owner-only file system of `bytes` at `folder`: a write
    // that would fill it past that fails part way, as on a full device.
    static bool MountSmallDevice(const std::string& folder, size_t bytes, std::string& why);
    // Mounts an empty owner-only file system at `folder` that takes `entries`
    // files and folders besides its root: making one more fails part way
    // with ENOSPC, as on a full device, however small each is.
    static bool MountFewEntries(const std::string& folder, size_t entries, std::string& why);
};
