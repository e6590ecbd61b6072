#include "util/standin/KySemaphoreLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sem.h>
#include <unistd.h>

#include "util/standin/KyLockPath.h"

namespace {

const uint32_t c_recordMagic = 0x4B595331;  // "KYS1"
const mode_t c_fileMode = 0600;

// What the file publishes: the object's id and its creation time, which only
// the object made for this file has.
struct Record {
    uint32_t magic;
    int32_t id;
    int64_t created;
};

union SemArg {
    int val;
    struct semid_ds* buf;
};

bool ReadRecord(int fd, Record& record)
{
    ssize_t n;
    do
        n = pread(fd, &record, sizeof record, 0);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof record) && record.magic == c_recordMagic;
}

bool WriteRecord(int fd, const Record& record)
{
    ssize_t n;
    do
        n = pwrite(fd, &record, sizeof record, 0);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof record);
}

// The object is ours, closed to others and the one the record was made for.
bool IsTheRecordedObject(const Record& record)
{
    struct semid_ds ds;
    SemArg arg;
    arg.buf = &ds;
    if (record.id < 0 || semctl(record.id, 0, IPC_STAT, arg) != 0)
        return false;
    const uid_t me = geteuid();
    return ds.sem_perm.uid == me && ds.sem_perm.cuid == me && (ds.sem_perm.mode & 0777) == 0600 && ds.sem_nsems == 1 &&
           static_cast<int64_t>(ds.sem_ctime) == record.created;
}

// A new object, free, published in the file. The caller holds the file's
// lock exclusively. -1 on failure, with nothing left behind.
int Create(int fd)
{
    const int id = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    if (id < 0)
        return -1;
    struct semid_ds ds;
    SemArg arg;
    arg.val = 1;
    bool made = semctl(id, 0, SETVAL, arg) == 0;
    arg.buf = &ds;
    made = made && semctl(id, 0, IPC_STAT, arg) == 0;
    if (made && WriteRecord(fd, Record{c_recordMagic, id, static_cast<int64_t>(ds.sem_ctime)}))
        return id;
    semctl(id, 0, IPC_RMID);
    return -1;
}

}  // namespace

KySemaphoreLock::KySemaphoreLock(const char* kind, const char* name)
    : m_path(KyLockPath::PathFor(kind, name)), m_id(-1), m_holder(0), m_count(0)
{}

KySemaphoreLock::~KySemaphoreLock()
{
    if (Holds())
        Release();
}

bool KySemaphoreLock::Open()
{
    // The file names the object every taker waits on: only ours, and only
    // under this one name, will do. Its mode is set whatever the umask took,
    // so it can be opened again.
    return m_file.IsOpen() ||
           (!m_path.empty() && m_file.Open(AT_FDCWD, m_path, c_fileMode, O_RDWR, FlockFile::Owner::eThisUser));
}

int KySemaphoreLock::Published()
{
    Record record;
    return ReadRecord(m_file.Fd(), record) && IsTheRecordedObject(record) ? record.id : -1;
}

int KySemaphoreLock::Attach()
{
    if (!Open())
        return -1;
    // Read without the file's lock, so a taker that stops here keeps nobody
    // waiting: a record read while another writes it mixes two records, and
    // no mix names an object that passes the checks.
    int id = Published();
    if (id >= 0)
        return id;
    // Made under the exclusive lock, so two takers never publish two objects.
    if (!m_file.Take(LOCK_EX))
        return -1;
    id = Published();
    if (id < 0)
        id = Create(m_file.Fd());
    m_file.Release();
    return id;
}

bool KySemaphoreLock::Lock(bool forever, uint32_t waitMs)
{
    if (Holds()) {
        ++m_count;
        return true;
    }
    m_count = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int id = Attach();
        if (id < 0)
            return false;
        // The kernel queues the waiters in the order they came and hands the
        // count straight to the first at a release, so a holder coming back at
        // once queues behind them; a waiter sleeps until then or its deadline.
        struct sembuf take = {0, -1, SEM_UNDO};
        int rc;
        if (forever) {
            rc = semop(id, &take, 1);
        } else {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                take.sem_flg |= IPC_NOWAIT;
                rc = semop(id, &take, 1);
            } else {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                struct timespec timeout;
                timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
                timeout.tv_nsec = static_cast<long>(ns % 1000000000);
                rc = semtimedop(id, &take, 1, &timeout);
            }
        }
        if (rc == 0) {
            m_id = id;
            m_holder = getpid();
            m_count = 1;
            return true;
        }
        const int err = errno;
        const bool timeLeft = forever || std::chrono::steady_clock::now() < deadline;
        // Removed under us by a release that saw no waiter: start over from
        // the file, which names a new object by then.
        if ((err == EIDRM || err == EINVAL) && timeLeft)
            continue;
        // A signal of the host's, or a stop and continue of this process, ends
        // the kernel's wait whatever its handler asks: wait again for what is
        // left, at the back of the queue.
        if (err == EINTR && timeLeft)
            continue;
        errno = err == EAGAIN ? EWOULDBLOCK : err;
        return false;
    }
}

bool KySemaphoreLock::Unlock()
{
    if (!Holds())
        return false;
    if (--m_count == 0)
        Release();
    return true;
}

void KySemaphoreLock::Release()
{
    m_count = 0;
    struct sembuf give = {0, 1, SEM_UNDO};
    // A waiter takes it over straight from the kernel.
    if (semctl(m_id, 0, GETNCNT) > 0) {
        semop(m_id, &give, 1);
        return;
    }
    // Nobody waits: remove the object rather than leave it behind. Under the
    // exclusive file lock nobody makes another; whoever read the file before
    // and has not waited yet finds the object gone and starts over. A release
    // never waits for the file: while another makes or removes, the object
    // stays for a later release to remove.
    if (!m_file.Take(LOCK_EX | LOCK_NB)) {
        semop(m_id, &give, 1);
        return;
    }
    Record record;
    const bool published = ReadRecord(m_file.Fd(), record) && record.id == m_id;
    const Record cleared = {0, -1, 0};
    if (semctl(m_id, 0, GETNCNT) == 0 && (!published || WriteRecord(m_file.Fd(), cleared)))
        semctl(m_id, 0, IPC_RMID);
    else
        semop(m_id, &give, 1);
    m_file.Release();
}
