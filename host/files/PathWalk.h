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

    // What stopped a walk, or the making of a folder on it, for a caller that
    // says it in words of its own (the refusal says it in the walk's): which
    // rule refused, at which of the path's components, and what it met there.
    struct Stop {
        enum Reason {
            eNone,
            eRoot,          // the root folder cannot be opened or read (error)
            eRootOwner,     // the root folder is another user's (owner)
            eLink,          // component `at` is a link
            eUnopened,      // it cannot be opened as a folder (error: ENOTDIR where it is none)
            eUnread,        // its status or its file system cannot be read (error)
            eKernelTables,  // it lies in the kernel's process or system tables
            eOtherOwner,    // it is another user's (owner)
            eOpenHolder,    // the folder that holds it lets others change its entries (mode: that folder's)
            eOpenFolder,    // it lets others change its entries, and is to hold the next (mode: its own)
            eUnmade,        // it cannot be made (error)
            eModeUnset,     // made here, it cannot be given its mode (error)
        };
        Reason reason = eNone;
        size_t at = 0;
        int error = 0;
        uid_t owner = 0;
        mode_t mode = 0;
    };

    // Absolute, without a ".." component or a control character (NUL and
    // newline among them), and shorter than PATH_MAX. A control character
    // would end the name early for the system, or break the line of a log or
    // of a program the path is handed on to.
    static bool IsConfined(const std::string& path, std::string& refusal);

    // The components of a path, without empty and "." ones.
    static std::vector<std::string> Components(const std::string& path);

    // The folder reached from the root through the first `count` of `parts`,
    // open for calls relative to it; `stop` says what stopped it otherwise.
    static FileDescriptor Walk(const std::vector<std::string>& parts, size_t count, Folders folders,
                               std::string& refusal);
    static FileDescriptor Walk(const std::vector<std::string>& parts, size_t count, Folders folders, Stop& stop,
                               std::string& refusal);

    // The folder the first `count` of `parts` name, open for calls relative
    // to it, made for this user where it is missing (with `parents` every
    // missing folder on the way, else only the last, in a folder that is
    // there): the way to the deepest folder there is walked as
    // eTrustedFolders walks it, and each missing folder is made in the one
    // before it, held open, with c_madeMode whatever the umask and opened
    // without following a link, so that a link put in the place of a missing
    // folder makes nothing elsewhere. A folder that is to hold one made here
    // must keep its entries (KeepsEntries); one somebody else made meanwhile
    // is taken on the way as the walk takes a folder. The last, found or
    // made, is the caller's to judge. A refusal leaves the tree as it was:
    // what this call made goes, deepest first, each through the folder held
    // before it and only while its name still reaches the folder made there
    // and that folder is empty, so that a folder somebody else made, put in
    // its place or put something into meanwhile stays, with those that hold it.
    // A neighbouring making's refusal takes back what that one made, which
    // may be a folder this one found on the way and holds: a making that
    // meets such a removed folder, as the one to make in or as the one it
    // answers, takes back what it made and walks again from the root (at most
    // c_makeWalks times), so that it fails only where the path does.
    static FileDescriptor Make(const std::vector<std::string>& parts, size_t count, bool parents, Stop& stop,
                               std::string& refusal);
    // The folder `name` in the held folder `folderFd`, made there as Make
    // makes one (`made`) or, where somebody made it first, opened without
    // following a link for the caller to judge. A refusal after it made the
    // folder takes it back as Make does. One found there but taken back
    // before it was opened is made again, as one that was missing.
    static FileDescriptor MakeAt(int folderFd, const std::string& name, bool& made, Stop& stop, std::string& refusal);
    // Takes back the folder `name` in the held folder `folderFd` that a making
    // made (`made`, its status), for a caller that makes folders one at a time
    // and is refused part way: only while the name still reaches that folder
    // and it is empty, so that whatever somebody else put in its place or
    // into it stays. errno is kept.
    static void TakeBack(int folderFd, const std::string& name, const struct stat& made);
    // Whether the folder `folderFd` holds was removed since it was opened (no
    // name reaches it any more), as another making's take-back removes one:
    // a making refused in it, or answering it, walks again from a folder that
    // is there.
    static bool Removed(int folderFd);
    static constexpr mode_t c_madeMode = 0700;
    // How many times a making walks again after it met a folder removed
    // meanwhile. Each walk again needs another making of the same way to
    // make a folder and take it back within the few calls between this one's
    // finding it and making in it, and only root or this user can make
    // there; a few walks outlast any such neighbours, and the bound keeps
    // makings that keep meeting each other's take-backs from going round for
    // ever.
    static constexpr int c_makeWalks = 8;

    // The rules eTrustedFolders walks by, for a caller that judges a folder
    // itself. Root, or the user whose rights the thread's file calls carry:
    // only they may own a folder on the way.
    static bool IsTrustedOwner(uid_t uid);
    // Nobody but its owner may write in the folder of `info`.
    static bool IsClosed(const struct stat& info);
    // Nobody but the owners of an entry and of the folder of `info` may
    // rename or remove the entry: the folder is closed, or sticky (such as the
    // temporary directory).
    static bool KeepsEntries(const struct stat& info);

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

    // Runs each time Make made a folder, given the folder it made it in and
    // its name, before it goes on. Empty but in tests, which change the tree
    // there as another party would meanwhile.
    typedef std::function<void(int folderFd, const std::string& name)> AfterMaking;
    static void SetAfterMaking(AfterMaking hook);
};
