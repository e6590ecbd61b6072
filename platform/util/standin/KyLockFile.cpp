#include "util/standin/KyLockFile.h"

#include <chrono>
#include <cstdio>

#include <fcntl.h>

#include "util/standin/StandinSettings.h"

namespace {

const size_t c_maxNameChars = 160;
const mode_t c_fileMode = 0600;
const char* const c_lockSuffix = ".lock";
const char* const c_gateSuffix = ".gate";

bool SafeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

std::string KyLockFile::DefaultDirectory() { return StandinSettings::PrivateDefault("oralocks"); }

std::string KyLockFile::FileNameFor(const std::string& kind, const std::string& name)
{
    // Only letters, digits, '_' and '-' stand as themselves, so no name can
    // reach outside the directory or collide with another name's escape.
    std::string encoded;
    for (char c : name) {
        if (SafeChar(c)) {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
            encoded += hex;
        }
    }
    if (encoded.size() > c_maxNameChars) {
        char hash[24];
        std::snprintf(hash, sizeof(hash), "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        encoded = encoded.substr(0, c_maxNameChars) + hash;
    }
    return kind + "." + encoded + c_lockSuffix;
}

std::string KyLockFile::PathFor(const char* kind, const char* name)
{
    std::string problem;
    const std::string dir = StandinSettings::OwnerOnlyFolder(StandinSettings::c_lockDir, DefaultDirectory(), problem);
    if (dir.empty()) {
        StandinSettings::Tell(problem);
        return "";
    }
    return dir + "/" + FileNameFor(kind ? kind : "lock", name ? name : "");
}

std::string KyLockFile::GatePathFor(const std::string& path)
{
    // An encoded name holds no '.', so no lock's file has a gate's name.
    const size_t suffix = std::string(c_lockSuffix).size();
    if (path.size() < suffix || path.compare(path.size() - suffix, suffix, c_lockSuffix) != 0)
        return "";
    return path.substr(0, path.size() - suffix) + c_gateSuffix;
}

KyLockFile::KyLockFile(const char* kind, const char* name) : m_path(PathFor(kind, name)), m_count(0) {}

KyLockFile::~KyLockFile() = default;

bool KyLockFile::Open()
{
    if (m_file.IsOpen() && m_gate.IsOpen())
        return true;
    // An flock needs no write access, so a file a strict umask once left
    // read-only still serves. A forked child opens its own: the inherited
    // descriptor shares the parent's open file, whose lock would count as
    // the child's too.
    const std::string gate = GatePathFor(m_path);
    return !gate.empty() &&
           (m_gate.IsOpen() || m_gate.Open(AT_FDCWD, gate, c_fileMode, O_RDONLY, FlockFile::Owner::eAnyone)) &&
           (m_file.IsOpen() || m_file.Open(AT_FDCWD, m_path, c_fileMode, O_RDONLY, FlockFile::Owner::eAnyone));
}

bool KyLockFile::Lock(bool forever, uint32_t waitMs)
{
    // What a forked child inherited is the parent's hold, not its own.
    if (m_count > 0 && !m_file.IsOpen())
        m_count = 0;
    if (m_count > 0) {
        ++m_count;
        return true;
    }
    if (!Open())
        return false;
    // Both waits are polled (FlockFile::TakeBy), so they take none of the
    // host's signals, and fair all the same:
    // - every taker, even one that finds the lock free, takes it only while it
    //   holds the gate, so the gate's holder is the only one who can take the
    //   lock next, and a holder coming straight back queues at the gate;
    // - the untimed wait polls too: a taker blocked in the kernel is woken at
    //   the very release and beats a poller at every one, so timed waiters
    //   would starve behind untimed holders;
    // - the gate's holder polls the lock rather than block on it: blocked, it
    //   would give the gate back microseconds after the release, just as the
    //   releaser comes back for it, and two looping holders could hand the
    //   gate to each other for ever; polled, the gate comes free at a moment
    //   that has nothing to do with anybody's return, and each of its waiters
    //   has its chance at every release.
    const auto deadline =
        forever ? FlockFile::c_noDeadline : std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (!m_gate.TakeBy(deadline))
        return false;
    const bool taken = m_file.TakeBy(deadline);
    m_gate.Release();
    if (!taken)
        return false;
    m_count = 1;
    return true;
}

int32_t KyLockFile::Count() const { return m_file.IsOpen() ? m_count : 0; }

bool KyLockFile::Unlock()
{
    if (m_count <= 0 || !m_file.IsOpen())
        return false;
    if (--m_count == 0)
        m_file.Release();
    return true;
}
