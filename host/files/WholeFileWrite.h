#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "host/FileDescriptor.h"

// A file replaced whole in a folder held open, so that a reader of its name
// finds the old file or the whole new one, never a part, and nobody can plant
// anything where it is written: a temporary file of an unpredictable name is
// created exclusively (never through a link, never a file that is there),
// written, given its mode whatever the umask, synced and renamed over the
// file, and the rename is synced with the folder. A temporary file left by a
// write that failed or was given up is removed. Every writer of a whole file,
// the agent's and the stand-ins', goes through it.
//
// Only the process that began a write writes, commits or gives it up: a
// child forked meanwhile shares the temporary file's open file and its name,
// so through its copy it neither writes into the file, renames it nor
// removes it, and Begin starts a write of its own there.
class WholeFileWrite {
public:
    // The step that failed, with errno (ErrorNumber()): the temporary file was not
    // created; it was not written, given its mode, synced or closed; or it
    // was not renamed over the file, or the rename not synced.
    enum Step { eNone, eCreate, eWrite, eReplace };

    WholeFileWrite() = default;
    ~WholeFileWrite();
    WholeFileWrite(const WholeFileWrite&) = delete;
    WholeFileWrite& operator=(const WholeFileWrite&) = delete;

    // Creates the temporary file in `folderFd` with `mode`: its name is
    // `stem` (".tmp" when empty), a dot and sixteen random hexadecimal digits,
    // as short whatever the name of the file it replaces; one somebody took
    // is passed over for another, a few times. Not built on the file's name:
    // a file may have the longest name a folder takes, and the temporary one
    // must still fit beside it.
    bool Begin(int folderFd, mode_t mode, const std::string& stem = std::string());
    // Writes all `size` bytes, again after an interrupted write. EBADF
    // (eWrite) where no write of this process is begun.
    bool Write(const char* data, size_t size);
    bool Write(const std::string& data) { return Write(data.data(), data.size()); }
    // Gives the file its mode, syncs and closes it, renames it over `name` in
    // the folder and syncs the folder. `kept`, when given, receives the file
    // written, open, for a caller that keeps it.
    bool Commit(const std::string& name, FileDescriptor* kept = nullptr);

    Step FailedStep() const { return m_failed; }
    int ErrorNumber() const { return m_error; }
    // The temporary file's name in its folder, the last one tried.
    const std::string& TempName() const { return m_temp; }

    // The name a temporary file of `stem` is next tried under; false, with
    // errno, when there are no random bytes.
    static bool NextTempName(const std::string& stem, std::string& name);
    // Where the random bytes of a temporary name come from: the system's, or
    // a test's that plants something at the name a writer is about to take.
    // Answers the source it replaces.
    typedef bool (*RandomBytes)(unsigned char* bytes, size_t count);
    static RandomBytes SetRandomBytes(RandomBytes source);

private:
    // A write begun in this process: a forked child's copy is not.
    bool Begun() const { return m_fd.IsOpen() && m_writer == ::getpid(); }
    bool Fail(Step step, int error);
    // Removes the temporary file, unless it was renamed or the write is
    // another process's; closes this process's descriptor either way.
    void GiveUp();

    int m_folderFd = -1;
    FileDescriptor m_fd;
    std::string m_temp;
    bool m_left = false;  // the temporary file is there, to be removed or renamed
    pid_t m_writer = 0;   // the process that began the write
    mode_t m_mode = 0;
    Step m_failed = eNone;
    int m_error = 0;
};
