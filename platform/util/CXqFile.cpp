/*
 * Owns one stdio stream and reports each failure as a CXqError carrying errno. Open converts the
 * fopen mode into open(2) flags so that it can set the creation mode and close-on-exec, then wraps
 * the descriptor with fdopen. Read, Write and Close act on that stream, and Impl keeps the path
 * only for messages. ReadAll and Copy are built on Open and Read; Copy streams into a
 * WholeFileWrite held on the target's folder descriptor.
 */
#include "util/CXqFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/FileDescriptor.h"
#include "host/files/WholeFileWrite.h"
#include "util/FXErrorUtil.h"

namespace {

// fopen's mode letters as open(2) flags; false for a mode fopen would refuse.
bool ModeFlags(const char* mode, int& flags)
{
    // The first letter picks the access; the letters after it may only be '+', 'x', 'b' or 'e'.
    // For example, "rb+" gives O_RDWR|O_CLOEXEC and "wx" gives
    // O_WRONLY|O_CREAT|O_TRUNC|O_EXCL|O_CLOEXEC.
    if (!mode || !*mode)
        return false;
    bool plus = false;
    bool exclusive = false;
    for (const char* c = mode + 1; *c; ++c) {
        if (*c == '+')
            plus = true;
        else if (*c == 'x')
            exclusive = true;
        else if (*c != 'b' && *c != 'e')
            return false;
    }
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    if (exclusive)
        flags |= O_EXCL;
    // Close-on-exec is added for every mode, whether or not 'e' was given.
    flags |= O_CLOEXEC;
    return true;
}

const mode_t c_copyMode = 0600;

}  // namespace

struct CXqFile::Impl {
    FILE* file = nullptr;
    std::string path;
};

CXqFile::CXqFile() : m_impl(new Impl) {}

bool CXqFile::IsOpen() const { return m_impl->file != nullptr; }

FILE* CXqFile::GetHandle() const { return m_impl->file; }

// Any error from Close is discarded here.
CXqFile::~CXqFile() { Close(); }

CXqError CXqFile::Open(const std::string& path, const char* mode)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    // A second Open fails with EBUSY and leaves the open stream untouched.
    if (m_impl->file)
        return FXErrorUtil::ErrorErrNo(here, EBUSY, "File [%s] is already open", m_impl->path.c_str());
    int flags = 0;
    if (path.empty() || !ModeFlags(mode, flags))
        return FXErrorUtil::ErrorErrNo(here, EINVAL, "Cannot open [%s] with mode [%s]", path.c_str(), mode ? mode : "");
    // Mode 0600, reduced by the umask, applies only when O_CREAT creates the file; an existing
    // file keeps its mode.
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        const int err = errno;
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot open [%s]: %s", path.c_str(), std::strerror(err));
    }
    std::string fdMode(mode);
    // Exclusivity already took effect in open, so 'x' is removed before the mode is passed to
    // fdopen.
    fdMode.erase(std::remove(fdMode.begin(), fdMode.end(), 'x'), fdMode.end());
    m_impl->file = ::fdopen(fd, fdMode.c_str());
    if (!m_impl->file) {
        const int err = errno;
        ::close(fd);
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot open [%s]: %s", path.c_str(), std::strerror(err));
    }
    m_impl->path = path;
    return CXqError::Success();
}

CXqError CXqFile::Read(void* buffer, uint32_t size, uint32_t& bytesRead)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    bytesRead = 0;
    if (!m_impl->file)
        return FXErrorUtil::ErrorErrNo(here, EBADF, "Read from a file that is not open");
    if (size == 0)
        return CXqError::Success();
    if (!buffer)
        return FXErrorUtil::ErrorErrNo(here, EINVAL, "Read into no buffer");
    const size_t got = std::fread(buffer, 1, size, m_impl->file);
    bytesRead = static_cast<uint32_t>(got);
    // A short count without the error flag is end of file and counts as success, with bytesRead
    // holding the count. errno 0 falls back to EIO, and clearerr lets the stream be used again.
    if (got < size && std::ferror(m_impl->file)) {
        const int err = errno ? errno : EIO;
        std::clearerr(m_impl->file);
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot read [%s]: %s", m_impl->path.c_str(), std::strerror(err));
    }
    return CXqError::Success();
}

CXqError CXqFile::Write(const void* data, uint32_t size)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (!m_impl->file)
        return FXErrorUtil::ErrorErrNo(here, EBADF, "Write to a file that is not open");
    if (size == 0)
        return CXqError::Success();
    if (!data)
        return FXErrorUtil::ErrorErrNo(here, EINVAL, "Write from no buffer");
    // A short fwrite count is always treated as an error.
    if (std::fwrite(data, 1, size, m_impl->file) != size) {
        const int err = errno ? errno : EIO;
        std::clearerr(m_impl->file);
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot write [%s]: %s", m_impl->path.c_str(), std::strerror(err));
    }
    return CXqError::Success();
}

CXqError CXqFile::Close()
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (!m_impl->file)
        return CXqError::Success();
    // errno is captured straight after fclose. The stream is gone whatever fclose returns, so the
    // pointer and path are cleared first, and a copy of the path is kept for the message.
    const int rc = std::fclose(m_impl->file);
    const int err = errno;
    m_impl->file = nullptr;
    const std::string path = m_impl->path;
    m_impl->path.clear();
    if (rc != 0)
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot close [%s]: %s", path.c_str(), std::strerror(err));
    return CXqError::Success();
}

bool CXqFile::Exists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a dangling link counts as absent; an empty path is false.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

CXqError CXqFile::ReadAll(const std::string& path, std::string& content, uint64_t maxBytes)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    CXqFile file;
    CXqError rc = file.Open(path, "rb");
    if (rc.IsError())
        return rc;
    std::string text;
    std::vector<char> chunk(65536);
    for (;;) {
        uint32_t got = 0;
        rc = file.Read(chunk.data(), static_cast<uint32_t>(chunk.size()), got);
        if (rc.IsError())
            return rc;
        if (got == 0)
            break;
        // The limit is checked before appending. With a maxBytes of 100000, the second 65536-byte
        // chunk makes 131072 and fails, while a file of exactly maxBytes passes. `content` changes
        // only on success.
        if (text.size() + got > maxBytes)
            return FXErrorUtil::ErrorErrNo(here, EFBIG, "File [%s] is larger than %llu bytes", path.c_str(),
                                           static_cast<unsigned long long>(maxBytes));
        text.append(chunk.data(), got);
    }
    content.swap(text);
    return CXqError::Success();
}

CXqError CXqFile::Copy(const std::string& from, const std::string& to)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (from.empty() || to.empty())
        return FXErrorUtil::ErrorErrNo(here, EINVAL, "Copy needs two file names");
    // How the target is split: "/a/b" gives folder "/a" and name "b", "/b" gives "/" and "b", "b"
    // gives "." and "b", and "a/" gives an empty name, which is rejected.
    const size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return FXErrorUtil::ErrorErrNo(here, EINVAL, "No file name in [%s]", to.c_str());
    CXqFile source;
    CXqError rc = source.Open(from, "rb");
    if (rc.IsError())
        return rc;
    // The target's folder may be shared: the copy is made under a name nobody
    // can guess, exclusively and never through a link, and renamed in the same
    // held folder, so readers of `to` see the old file or the whole new one
    // (WholeFileWrite). A copy given up goes with its writer, before the folder.
    const FileDescriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) {
        const int err = errno;
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot open the folder of [%s]: %s", to.c_str(), std::strerror(err));
    }
    WholeFileWrite copy;
    if (!copy.Begin(dir.Get(), c_copyMode)) {
        const int err = copy.ErrorNumber();
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot create a copy of [%s]: %s", to.c_str(), std::strerror(err));
    }
    std::vector<char> chunk(65536);
    bool written = true;
    for (;;) {
        uint32_t got = 0;
        rc = source.Read(chunk.data(), static_cast<uint32_t>(chunk.size()), got);
        // A read error or the end of the source ends the loop with `written` still true, so the
        // check below can tell the cases apart.
        if (rc.IsError() || got == 0)
            break;
        written = copy.Write(chunk.data(), got);
        if (!written)
            break;
    }
    if (rc.IsError())
        return rc;
    // Commit renames the finished copy to `name` inside the held folder.
    if (written && copy.Commit(name))
        return CXqError::Success();
    const int err = copy.ErrorNumber();
    // Only a failure in the write step is reported as a write error; any other step is reported as
    // a failure to replace `to`.
    return copy.FailedStep() == WholeFileWrite::eWrite
               ? FXErrorUtil::ErrorErrNo(here, err, "Cannot write a copy of [%s]: %s", to.c_str(), std::strerror(err))
               : FXErrorUtil::ErrorErrNo(here, err, "Cannot replace [%s]: %s", to.c_str(), std::strerror(err));
}

CXqError CXqFile::Delete(const std::string& path, bool reportMissing)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    // unlink removes a link itself, never its target.
    if (::unlink(path.c_str()) == 0)
        return CXqError::Success();
    const int err = errno;
    // Without reportMissing, an absent file (ENOENT) counts as deleted.
    if (err == ENOENT && !reportMissing)
        return CXqError::Success();
    return FXErrorUtil::ErrorErrNo(here, err, "Cannot delete [%s]: %s", path.c_str(), std::strerror(err));
}
