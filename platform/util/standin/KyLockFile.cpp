#include "util/standin/KyLockFile.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>

#include "util/standin/StandinSettings.h"

namespace {

const size_t c_maxNameChars = 160;
const mode_t c_fileMode = 0600;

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
    return kind + "." + encoded + ".lock";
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

KyLockFile::KyLockFile(const char* kind, const char* name) : m_path(PathFor(kind, name)), m_count(0) {}

KyLockFile::~KyLockFile() = default;

bool KyLockFile::Open()
{
    if (m_file.IsOpen())
        return true;
    // An flock needs no write access, so a file a strict umask once left
    // read-only still serves. A forked child opens its own: the inherited
    // descriptor shares the parent's open file, whose lock would count as
    // the child's too.
    return !m_path.empty() && m_file.Open(AT_FDCWD, m_path, c_fileMode, O_RDONLY, FlockFile::Owner::eAnyone);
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
    if (!(forever ? m_file.Take(LOCK_EX) : m_file.TakeWithin(waitMs)))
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
