#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/FileDescriptor.h"

// Walks a path from the root one component at a time, each step relative to
// the folder before it and never through a link, so that nothing renamed or
// linked on the way changes where the calls on the folder reached land. The
// last step opens a file only once it is known to be one that may be opened.
// Nothing in the kernel's process and system tables (procfs, sysfs) is ever
// held, as a folder on the way or as the entry: those files are the kernel's
// view of processes and devices, the agent's own among them, and no file a
// user may name. Failures leave errno set and a reason in `refusal`; ENOENT
// only when nothing has a name on the way.
class PathWalk {
public:
    // What the folders on the way must be besides directories that are no link.
    enum Folders {
        // Nothing more: the path is taken as it is plainly named.
        eAnyFolders,
        // Folders nobody else could change: each owned by root or by this
        // user, and none that others may write, except a sticky one (such as
        // the temporary directory), where nobody else may rename or remove
        // the entry walked into, root's or this user's. This user is the one
        // whose rights the thread's file calls carry (ActAsUser).
        eTrustedFolders
    };

    // Absolute, without a ".." component or a control character (NUL and
    // newline among them), and shorter than PATH_MAX. A control character
    // would end the name early for the system, or break the line of a log or
    // of a program the path is handed on to.
    static bool IsConfined(const std::string& path, std::string& refusal);

    // The components of a path, without empty and "." ones.
    static std::vector<std::string> Components(const std::string& path);

    // The folder reached from the root through the first `count` of `parts`,
    // open for calls relative to it.
    static FileDescriptor Walk(const std::vector<std::string>& parts, size_t count, Folders folders,
                               std::string& refusal);

    // The entry `name` in `folderFd`, held without opening it (O_PATH) and
    // without following a link, with its status in `info`. Refused when it
    // is a link or lies in the kernel's tables.
    static FileDescriptor Hold(int folderFd, const std::string& name, struct stat& info, std::string& refusal);

    // Judges what `name` in `folderFd` is, from its status and without opening it.
    typedef std::function<bool(const struct stat& info, std::string& refusal)> Accept;

    // Opens `name` in `folderFd` with `flags` (an access mode, O_APPEND; no
    // O_CREAT) once `accept` took its status. The entry is first held without
    // opening the file and without following a link, and judged through that
    // hold: a pipe's waiting writer stays waiting and a device does nothing.
    // Then the file held, not whatever has the name by then, is opened,
    // without becoming a controlling terminal and without waiting, and
    // refused unless it is still the file that was judged.
    static FileDescriptor OpenAt(int folderFd, const std::string& name, int flags, const Accept& accept,
                                 std::string& refusal);

    // Runs between OpenAt's look at an entry and its open, given the folder,
    // the entry's name and the descriptor that holds the entry. Empty but in
    // tests, which swap files in there.
    typedef std::function<void(int folderFd, const std::string& name, int heldFd)> BetweenLookAndOpen;
    static void SetBetweenLookAndOpen(BetweenLookAndOpen hook);
};
