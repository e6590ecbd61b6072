#include "host/files/WholeFileWrite.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/HexEscape.h"

namespace {

// A temporary file's name where the caller names none; the dot keeps it out
// of what a reader of visible names lists.
const char* const c_tempStem = ".tmp";
const size_t c_tempRandomBytes = 8;
// The names tried before giving up: only a name somebody took is passed over.
const int c_tempAttempts = 8;

bool SystemRandom(unsigned char* bytes, size_t count)
{
    return ::getrandom(bytes, count, 0) == static_cast<ssize_t>(count);
}

// Constant-initialised: no guard of a first use for a forked child to meet.
std::atomic<WholeFileWrite::RandomBytes> g_randomBytes{&SystemRandom};

}  // namespace

WholeFileWrite::~WholeFileWrite() { GiveUp(); }

bool WholeFileWrite::NextTempName(const std::string& stem, std::string& name)
{
    unsigned char random[c_tempRandomBytes] = {};
    errno = 0;
    if (!g_randomBytes.load()(random, sizeof(random))) {
        // A name anybody could guess would be no better than none.
        if (errno == 0)
            errno = EAGAIN;
        return false;
    }
    name = (stem.empty() ? c_tempStem : stem) + ".";
    for (const unsigned char b : random)
        hexescape::AppendHex(name, b, hexescape::c_lower);
    return true;
}

WholeFileWrite::RandomBytes WholeFileWrite::SetRandomBytes(RandomBytes source)
{
    return g_randomBytes.exchange(source ? source : &SystemRandom);
}

bool WholeFileWrite::Fail(Step step, int error)
{
    m_failed = step;
    m_error = error;
    GiveUp();
    errno = error;
    return false;
}

void WholeFileWrite::GiveUp()
{
    m_fd.Reset();
    // A forked child's copy leaves the parent's file to the parent.
    if (m_left && m_writer == ::getpid()) {
        const int saved = errno;
        ::unlinkat(m_folderFd, m_temp.c_str(), 0);
        errno = saved;
    }
    m_left = false;
}

bool WholeFileWrite::Begin(int folderFd, mode_t mode, const std::string& stem)
{
    GiveUp();
    m_writer = ::getpid();
    m_folderFd = folderFd;
    m_mode = mode;
    m_failed = eNone;
    m_error = 0;
    m_temp.clear();
    for (int attempt = 0; attempt < c_tempAttempts; ++attempt) {
        if (!NextTempName(stem, m_temp))
            return Fail(eCreate, errno);
        m_fd.Reset(::openat(folderFd, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (m_fd.IsOpen()) {
            m_left = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(eCreate, errno);
}

bool WholeFileWrite::Write(const char* data, size_t size)
{
    if (!Begun())
        return Fail(eWrite, EBADF);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(m_fd.Get(), data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return Fail(eWrite, wrote == 0 ? EIO : errno);
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool WholeFileWrite::Commit(const std::string& name, FileDescriptor* kept)
{
    if (!Begun())
        return Fail(eWrite, EBADF);
    // The umask would take off bits that the file's readers rely on; a crash
    // after the rename must find the content, not an empty file in its place.
    if (::fchmod(m_fd.Get(), m_mode) != 0 || ::fsync(m_fd.Get()) != 0)
        return Fail(eWrite, errno);
    FileDescriptor keep;
    if (kept) {
        keep.Reset(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!keep.IsOpen())
            return Fail(eWrite, errno);
    }
    if (::close(m_fd.Release()) != 0)
        return Fail(eWrite, errno);
    if (::renameat(m_folderFd, m_temp.c_str(), m_folderFd, name.c_str()) != 0)
        return Fail(eReplace, errno);
    m_left = false;
    // A folder held only to be walked (O_PATH) is opened to be synced.
    int syncError = ::fsync(m_folderFd) == 0 ? 0 : errno;
    if (syncError == EBADF) {
        const FileDescriptor folder(::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        syncError = !folder.IsOpen() ? errno : ::fsync(folder.Get()) == 0 ? 0 : errno;
    }
    if (syncError != 0)
        return Fail(eReplace, syncError);
    if (kept)
        *kept = std::move(keep);
    return true;
}
