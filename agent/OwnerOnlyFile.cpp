/*
 * Keeps files private to the process's effective user. Write creates a 0600 temporary file next to
 * the target, writes it fully, syncs it and renames it over the path. Read takes only a regular,
 * non-symlink file that this user owns, with no group or other permission bits, and no larger than
 * the given limit. IsPrivateDirectory applies the same owner and bits test to a directory. Every
 * refusal goes through Refuse, which fills the reason text and sets errno.
 */
#include "agent/OwnerOnlyFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The creation mode; the process umask can only remove bits from it.
const mode_t c_ownerOnly = 0600;
// The group and other permission bits; any one of them makes a file or directory not private.
const mode_t c_othersBits = 077;

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Sets errno to the same cause as the text, so the caller reads a matching number, and answers
// false.
bool Refuse(std::string& refusal, const std::string& why, int error)
{
    refusal = why + ": " + std::strerror(error);
    errno = error;
    return false;
}

bool IsPrivate(const struct stat& info, std::string& refusal)
{
    if (info.st_uid != ::geteuid())
        return Refuse(refusal, "owned by another user", EPERM);
    if (info.st_mode & c_othersBits)
        return Refuse(refusal, "open to other users", EPERM);
    return true;
}

}  // namespace

bool OwnerOnlyFile::Write(const std::string& path, const std::string& content, std::string& refusal)
{
    // The temporary name carries the process id. A leftover with that name is removed first,
    // because O_EXCL refuses an existing file and O_NOFOLLOW refuses a symlink.
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, c_ownerOnly));
    if (fd.get() < 0)
        return Refuse(refusal, "cannot create " + temp, errno);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd.get(), content.data() + done, content.size() - done);
        // An interrupted write is retried. A write of 0 bytes is reported as EIO, so the loop
        // cannot spin.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : EIO;
            ::unlink(temp.c_str());
            return Refuse(refusal, "cannot write " + temp, error);
        }
        done += static_cast<size_t>(wrote);
    }
    // The content is synced before the rename, so the path is replaced only by a complete file. On
    // failure the temporary file is removed.
    if (::fsync(fd.get()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Refuse(refusal, "cannot replace " + path, error);
    }
    return true;
}

bool OwnerOnlyFile::Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal)
{
    // O_NOFOLLOW refuses a symlink at the last component, and fstat checks the very file that was
    // opened.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return Refuse(refusal, "cannot open " + path, errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return Refuse(refusal, "cannot read the status of " + path, errno);
    if (!S_ISREG(info.st_mode))
        return Refuse(refusal, "not a regular file", EINVAL);
    if (!IsPrivate(info, refusal))
        return false;
    // The size is checked before reading and again while reading. With a limit of 10, a file of 8
    // bytes that grows to 12 is still refused.
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return Refuse(refusal, "larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refuse(refusal, "cannot read " + path, errno);
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > maxBytes)
            return Refuse(refusal, "larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    }
    // The caller's content changes only on success.
    content.swap(text);
    return true;
}

bool OwnerOnlyFile::IsPrivateDirectory(const std::string& path, std::string& refusal)
{
    struct stat info;
    // lstat does not follow a final symlink, so a symlink to a directory is refused as not a
    // directory.
    if (::lstat(path.c_str(), &info) != 0)
        return Refuse(refusal, "cannot read the status of " + path, errno);
    if (!S_ISDIR(info.st_mode))
        return Refuse(refusal, "not a directory", ENOTDIR);
    return IsPrivate(info, refusal);
}
