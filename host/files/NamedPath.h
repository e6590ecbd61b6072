#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/FileDescriptor.h"
#include "host/files/ChunkedRead.h"

// Paths that the server or a job names (a rebalance input file, a parameter
// file to copy, a staging folder). Such a path reaches only what it plainly
// names: it is absolute, holds no ".." component and no control character
// (which would break the lines of the logs and of the programs it is handed
// on to), and no link is followed on the way; a file is opened only once it
// is known to be a regular file, so a pipe or a device named instead does
// nothing; and nothing in the kernel's process and system tables (procfs,
// sysfs) is reached, so no path names the agent's own memory layout or
// descriptors. Failures leave errno set (ENOENT only when nothing has the
// name, never when the file held could not be opened) and a reason in
// `refusal`, which never quotes a file's content.
//
// "The reading user" and "the writing user" below are the user whose rights
// the calling thread's file calls carry: the process's own, or the one it
// acts as (ActAsUser) for a path that user named.
class NamedPath {
public:
    // Whose file a read takes.
    enum Owner {
        // Root's or the reading user's: what the file says decides what the
        // process does, so nobody else may have chosen it (such as another
        // user who made it first in a shared folder). Whether the reading
        // user may read it is the system's to say.
        eRootOrReader,
        // Anybody's: for a file of which nothing but a count is used.
        eAnyOwner
    };

    // Absolute, without a ".." component or a control character, and shorter
    // than PATH_MAX (PathWalk::IsConfined).
    static bool IsConfined(const std::string& path, std::string& refusal);

    // The entry `path` names, file or folder, held without being opened
    // (PathWalk::Hold), with its status in `info`: what the path plainly
    // names, and no link.
    static FileDescriptor Hold(const std::string& path, struct stat& info, std::string& refusal);

    // The folder `path` names, open for calls relative to it.
    static FileDescriptor OpenFolder(const std::string& path, std::string& refusal);

    // The content of the regular file `path` names, at most `maxBytes`, when
    // it is root's or the reading user's.
    static bool Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal);
    // Hands the regular file `path` names to `take` piece by piece, at most
    // `maxBytes`, when `owner` takes its owner.
    static bool ReadEach(const std::string& path, uint64_t maxBytes, Owner owner, const ChunkedRead::Take& take,
                         std::string& refusal);

    // Puts `content` into the folder `folder` names as the file `name`, with
    // exactly `mode`, replacing whatever had the name, through a temporary
    // file of an unpredictable name created exclusively. The folder must be
    // the writing user's or root's, closed to the writes of others, and
    // reached through folders nobody else could change
    // (PathWalk::eTrustedFolders): else another user could replace the file
    // or choose where it lands.
    static bool WriteInto(const std::string& folder, const std::string& name, const std::string& content, mode_t mode,
                          std::string& refusal);
};
