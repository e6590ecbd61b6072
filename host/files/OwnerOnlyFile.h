#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/FileDescriptor.h"

// The files that the library writes, or reads back and then trusts, in
// places that other users of the host may reach: a file is taken only when it
// is a regular file of this user, reached without a link, with no second name
// and without mode bits that would let others change it; it is created
// exclusively, never through a link, and replaced whole through a temporary
// file of an unpredictable name and a rename. Failures leave errno set and a
// reason in `refusal`.
class OwnerOnlyFile {
public:
    // Who else may reach the folder that holds the file.
    enum Folder {
        // A folder of this user that nobody else may enter, named by an
        // absolute path on which no folder is a link or one that somebody
        // else could change (PathWalk::eTrustedFolders).
        ePrivateFolder,
        // A folder others write in too (the temporary directory): the folder
        // is taken as it is named, only the file itself is checked.
        eSharedFolder
    };

    // Mode bits that refuse an existing file.
    static constexpr mode_t c_othersMayNothing = 077;  // nobody else may read or write it
    static constexpr mode_t c_othersMayRead = 022;     // others may read it, not change it
    static constexpr mode_t c_othersMayWrite = 0;      // a mark whose mode peers rely on: only its owner counts
    static constexpr mode_t c_ownerOnlyMode = 0600;

    // Replaces `path` whole with `content` (WholeFileWrite): a temporary
    // file whose name begins with `tempStem` (".tmp" when empty, whatever the
    // file's name) and ends in random characters is created exclusively,
    // written, given exactly `mode` (whatever the process's umask), synced and
    // renamed over the file, and the rename synced.
    static bool Write(const std::string& path, const std::string& content, Folder folder, std::string& refusal,
                      mode_t mode = c_ownerOnlyMode, const std::string& tempStem = std::string());
    // The same within a folder already open as `folderFd`.
    static bool WriteAt(int folderFd, const std::string& name, const std::string& content, std::string& refusal,
                        mode_t mode = c_ownerOnlyMode, const std::string& tempStem = std::string());

    // Reads an existing file of this user that carries none of `refusedBits`
    // and holds at most `maxBytes`. errno is ENOENT when there is none.
    static bool Read(const std::string& path, uint64_t maxBytes, Folder folder, mode_t refusedBits,
                     std::string& content, std::string& refusal);

    // Opens an existing file under the rules of Read with `flags` (an access
    // mode and O_APPEND or O_TRUNC; never O_CREAT): it is checked before it
    // is opened (a pipe or a device under the name does nothing) and before
    // anything changes it.
    static FileDescriptor Open(const std::string& path, int flags, Folder folder, mode_t refusedBits,
                               std::string& refusal);

    // Creates `path` exclusively with exactly `mode`, whatever the process's
    // umask, open for writing; errno is EEXIST when anything has the name
    // already, a link included.
    static FileDescriptor Create(const std::string& path, Folder folder, mode_t mode, std::string& refusal);

    // Removes `path` when it is a file of this user; errno is ENOENT when
    // there is none, and a link or another user's file is refused and stays.
    static bool Remove(const std::string& path, Folder folder, std::string& refusal);

    // True for a private folder (ePrivateFolder).
    static bool IsPrivateDirectory(const std::string& path, std::string& refusal);
    // Whether the folder of `info` is this user's own: its owner, with no
    // bits for group or others.
    static bool IsPrivate(const struct stat& info);
};
