#include "registry/standin/RegistryStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "host/FileDescriptor.h"
#include "host/HexEscape.h"
#include "host/ProcessWideMutex.h"
#include "host/files/PathWalk.h"
#include "host/files/WholeFileWrite.h"
#include "info/KyPaths.h"
#include "registry/standin/RegistryRootHold.h"
#include "util/standin/HeldFileLock.h"
#include "util/standin/StandinSettings.h"

namespace {

const char* const c_rootLeaf = "Registry";
const char* const c_serverDir = ".server";
const char* const c_instanceDir = ".instance";
const char* const c_lockName = ".lock";
const mode_t c_fileMode = 0600;
// Sections a process keeps parsed; each holds one descriptor.
const size_t c_maxCachedSections = 32;
// What starts an escaped byte, in a section file and in a file name.
const char* const c_escapeMark = "%";

typedef std::map<std::string, std::string> Values;
typedef std::shared_ptr<const Values> SharedValues;

bool NeedsEscape(char c, bool inName)
{
    return c == '%' || c == '\n' || c == '\r' || c == '\0' || (inName && c == '=');
}

void AppendEscaped(std::string& out, const std::string& text, bool inName)
{
    hexescape::AppendEscaped(out, text, c_escapeMark, hexescape::c_upper,
                             [inName](unsigned char c) { return NeedsEscape(static_cast<char>(c), inName); });
}

std::string Unescape(const char* text, size_t size)
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '%' && i + 2 < size && hexescape::DigitValue(text[i + 1]) >= 0 &&
            hexescape::DigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexescape::DigitValue(text[i + 1]) * 16 + hexescape::DigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A name becomes one path component: characters outside a safe set are
// written as %XX, so no name can climb out of the root or name a hidden file.
std::string FileComponent(const std::string& name)
{
    std::string out;
    hexescape::AppendEscaped(out, name, c_escapeMark, hexescape::c_upper, [first = true](unsigned char c) mutable {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || (c == '.' && !first);
        first = false;
        return !safe;
    });
    return out;
}

std::string ViewDir(const std::string& root, const RegistryView& view)
{
    std::string dir = root;
    if (view.instance && *view.instance)
        dir += std::string("/") + c_instanceDir + "/" + FileComponent(view.instance);
    if (view.serverView)
        dir += std::string("/") + c_serverDir;
    return dir;
}

// The folder of `view` below the held root, open for calls relative to it:
// the root itself, or its subfolders (made owner-only for `make`,
// PathWalk::MakeAt), never reached through a link. `owned` keeps a subfolder
// open. -1, with errno, when it cannot be opened; the folders made on the
// way are then taken back. A view's folder that another process made and
// took back, refused further on, while this one held it is walked to again
// from the root, as PathWalk::Make walks again.
int ViewFolder(int rootFd, const RegistryView& view, bool make, FileDescriptor& owned)
{
    const std::string instance = view.instance && *view.instance ? FileComponent(view.instance) : std::string();
    const char* parts[3] = {nullptr, nullptr, nullptr};
    size_t count = 0;
    if (!instance.empty()) {
        parts[count++] = c_instanceDir;
        parts[count++] = instance.c_str();
    }
    if (view.serverView)
        parts[count++] = c_serverDir;
    for (int walks = 1;; ++walks) {
        // Each subfolder reached, which holds the next, and those made here.
        FileDescriptor way[3];
        struct stat made[3] = {};
        bool madeHere[3] = {false, false, false};
        const auto takeBack = [&](size_t below) {
            for (size_t back = below; back-- > 0;)
                if (madeHere[back])
                    PathWalk::TakeBack(back == 0 ? rootFd : way[back - 1].Get(), parts[back], made[back]);
        };
        int fd = rootFd;
        bool removed = false;
        size_t i = 0;
        for (; i < count; ++i) {
            PathWalk::Stop stop;
            std::string refusal;
            way[i] = make ? PathWalk::MakeAt(fd, parts[i], madeHere[i], stop, refusal)
                          : FileDescriptor(::openat(fd, parts[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!way[i].IsOpen()) {
                removed = make && i > 0 && PathWalk::Removed(fd);
                takeBack(i);
                break;
            }
            if (madeHere[i] && ::fstat(way[i].Get(), &made[i]) != 0)
                madeHere[i] = false;
            fd = way[i].Get();
        }
        if (i == count && make && count > 0 && PathWalk::Removed(fd)) {
            removed = true;
            takeBack(count);
            errno = ENOENT;
        }
        if (i == count && !removed) {
            if (count > 0)
                owned = std::move(way[count - 1]);
            return fd;
        }
        if (!removed || walks == PathWalk::c_makeWalks)
            return -1;
    }
}

void Parse(const std::string& text, Values& values)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const char* line = text.data() + start;
        const size_t length = end - start;
        start = end + 1;
        const void* eq = std::memchr(line, '=', length);
        if (!eq || eq == line)
            continue;
        const size_t nameLength = static_cast<const char*>(eq) - line;
        values[Unescape(line, nameLength)] = Unescape(line + nameLength + 1, length - nameLength - 1);
    }
}

std::string Serialize(const Values& values)
{
    std::string text;
    for (const auto& v : values) {
        AppendEscaped(text, v.first, true);
        text += '=';
        AppendEscaped(text, v.second, false);
        text += '\n';
    }
    return text;
}

bool ReadAllFrom(int fd, uint64_t size, std::string& text)
{
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, &text[done], text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    text.resize(done);
    return true;
}

// ---- the parsed sections of this process ----
//
// A section is parsed once per version of its file. Writers never change a
// file in place, they rename a new one over it, so the file's identity tells
// the versions apart. The cache holds each parsed file open: while it is
// open its inode number cannot go to another file, so an equal (device,
// inode) is the same file; size and times catch an edit in place by hand.

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0};
    struct timespec ctime = {0, 0};

    static FileIdentity Of(const struct stat& st)
    {
        FileIdentity id;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtime = st.st_mtim;
        id.ctime = st.st_ctim;
        return id;
    }
    bool operator==(const FileIdentity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct CachedSection {
    int fd = -1;
    FileIdentity id;
    SharedValues values;
    uint64_t lastUse = 0;
};

class SectionCache {
public:
    static SectionCache& Get()
    {
        static SectionCache* cache = new SectionCache();  // never destroyed: used until exit
        return *cache;
    }

    SharedValues Find(const std::string& path, const FileIdentity& id)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        const auto it = m_sections.find(path);
        if (it == m_sections.end())
            return SharedValues();
        if (!(it->second.id == id)) {
            Drop(it);
            return SharedValues();
        }
        it->second.lastUse = ++m_clock;
        return it->second.values;
    }

    // Takes ownership of `fd`.
    void Keep(const std::string& path, int fd, const FileIdentity& id, const SharedValues& values)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        const auto it = m_sections.find(path);
        if (it != m_sections.end())
            Drop(it);
        if (m_sections.size() >= c_maxCachedSections) {
            auto oldest = m_sections.begin();
            for (auto s = m_sections.begin(); s != m_sections.end(); ++s)
                if (s->second.lastUse < oldest->second.lastUse)
                    oldest = s;
            Drop(oldest);
        }
        CachedSection& entry = m_sections[path];
        entry.fd = fd;
        entry.id = id;
        entry.values = values;
        entry.lastUse = ++m_clock;
    }

    void Forget(const std::string& path)
    {
        std::lock_guard<ProcessWideMutex> lock(m_mutex);
        const auto it = m_sections.find(path);
        if (it != m_sections.end())
            Drop(it);
    }

private:
    SectionCache() = default;

    void Drop(std::unordered_map<std::string, CachedSection>::iterator it)
    {
        // A forked child may have closed the descriptor and given its number
        // to a file of its own: only the file kept here is closed.
        struct stat st;
        if (::fstat(it->second.fd, &st) == 0 && st.st_dev == it->second.id.dev && st.st_ino == it->second.id.ino)
            ::close(it->second.fd);
        m_sections.erase(it);
    }

    ProcessWideMutex m_mutex;
    std::unordered_map<std::string, CachedSection> m_sections;
    uint64_t m_clock = 0;
};

// The kind of what is at a name where a regular file belongs, in words.
std::string KindOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    return "a file of another kind";
}

// Why the file at `path` cannot serve as a section or lock file; empty when
// it can.
std::string Unfit(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return path + " is " + KindOf(st) + ", not a regular file";
    if (static_cast<uint64_t>(st.st_size) > RegistryStore::c_maxSectionBytes)
        return path + " is larger than " + std::to_string(RegistryStore::c_maxSectionBytes) + " bytes";
    return std::string();
}

std::string ErrorAt(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// The values of the section file `leaf` in the directory `dirFd`; `path`
// names it in the cache. False when there is no such file or it cannot be
// read, with why in `why` when given; no file is no error for
// `missingIsEmpty`.
bool Load(int dirFd, const std::string& leaf, const std::string& path, SharedValues& values, bool missingIsEmpty,
          std::string* why = nullptr)
{
    std::string unused;
    std::string& reason = why ? *why : unused;
    struct stat st;
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        SectionCache::Get().Forget(path);
        if (error == ENOENT && missingIsEmpty) {
            values = std::make_shared<const Values>();
            return true;
        }
        reason = ErrorAt(path, error);
        return false;
    }
    reason = Unfit(path, st);
    if (!reason.empty())
        return false;
    values = SectionCache::Get().Find(path, FileIdentity::Of(st));
    if (values)
        return true;

    // What was looked at may have been replaced since: opened without waiting
    // on a FIFO or taking a terminal, and judged again below.
    const int fd = ::openat(dirFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == ELOOP ? path + " is a symbolic link, not a regular file" : ErrorAt(path, errno);
        return false;
    }
    struct stat opened;
    std::string text;
    if (::fstat(fd, &opened) != 0 || !(reason = Unfit(path, opened)).empty() ||
        !ReadAllFrom(fd, static_cast<uint64_t>(opened.st_size), text)) {
        if (reason.empty())
            reason = ErrorAt(path, errno);
        ::close(fd);
        return false;
    }
    auto parsed = std::make_shared<Values>();
    Parse(text, *parsed);
    values = parsed;
    SectionCache::Get().Keep(path, fd, FileIdentity::Of(opened), values);
    return true;
}

// Replaces the section file with `values`, owner-only (WholeFileWrite: the
// mode is set whatever the umask took, since a section its owner could not
// read back or replace would refuse every later run). The new file becomes
// the cached version. False, with why, when it is not replaced.
bool Store(int dirFd, const std::string& leaf, const std::string& path, const SharedValues& values, std::string& why)
{
    const std::string text = Serialize(*values);
    // What a read would refuse is never written: the section stays readable.
    if (text.size() > RegistryStore::c_maxSectionBytes) {
        why = path + " would be larger than " + std::to_string(RegistryStore::c_maxSectionBytes) + " bytes";
        return false;
    }
    WholeFileWrite file;
    FileDescriptor written;
    if (!file.Begin(dirFd, c_fileMode) || !file.Write(text) || !file.Commit(leaf, &written)) {
        const char* step = file.FailedStep() == WholeFileWrite::eCreate  ? ": cannot make its new file: "
                           : file.FailedStep() == WholeFileWrite::eWrite ? ": cannot write its new file: "
                                                                         : ": cannot put its new file in place: ";
        why = path + step + std::strerror(file.ErrorNumber());
        return false;
    }
    struct stat st;
    if (::fstat(written.Get(), &st) == 0)
        SectionCache::Get().Keep(path, written.Release(), FileIdentity::Of(st), values);
    else
        SectionCache::Get().Forget(path);
    return true;
}

RegistryStore::WhileLocked& LockedHook()
{
    static RegistryStore::WhileLocked hook;
    return hook;
}

// Where a section lives, and whether its root may be trusted.
struct SectionPlace {
    std::string root;
    std::string dir;
    std::string leaf;
    std::string path;
};

bool Place(const std::string& section, const RegistryView& view, SectionPlace& place)
{
    const std::string name = RegistryStore::NormalizeSection(section);
    place.root = RegistryStore::Root();
    if (name.empty() || place.root.empty())
        return false;
    place.dir = ViewDir(place.root, view);
    place.leaf = FileComponent(name);
    place.path = place.dir + "/" + place.leaf;
    return true;
}

// Reads a section's values; false when it is missing, unreadable or its root
// is not safe.
bool ReadValues(const std::string& section, const RegistryView& view, SharedValues& values)
{
    SectionPlace place;
    RegistryRootHold::Shared root;
    if (!Place(section, view, place) ||
        RegistryRootHold::Open(place.root, false, root) != RegistryRootHold::Outcome::Held)
        return false;
    FileDescriptor owned;
    const int dir = ViewFolder(root->Fd(), view, false, owned);
    return dir >= 0 && Load(dir, place.leaf, place.path, values, false);
}

// Why the lock file `name` in `dirFd` (`path`) could not be taken, which
// its open failed with `error`: what is there where a regular file belongs,
// or the error. The name is looked at again only for these words.
std::string UnlockedWhy(int dirFd, const char* name, const std::string& path, int error)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return path + " is " + KindOf(st) + ", not a regular file";
    return ErrorAt(path, error);
}

// Applies one change to a section under the directory's lock (`remove`: the
// section's file itself, when it holds no value). False, with why when the
// registry's files were reached, when it is not applied.
bool Modify(const std::string& section, const RegistryView& view, const std::string& name, const std::string* value,
            std::string& why, bool remove = false)
{
    SectionPlace place;
    RegistryRootHold::Shared root;
    if (!Place(section, view, place) ||
        RegistryRootHold::Open(place.root, true, root) != RegistryRootHold::Outcome::Held)
        return false;
    FileDescriptor owned;
    const int dir = ViewFolder(root->Fd(), view, true, owned);
    if (dir < 0) {
        why = ErrorAt(place.dir, errno);
        return false;
    }
    // One read-modify-write of the section at a time, across processes.
    const HeldFileLock lock(dir, c_lockName, c_fileMode);
    if (!lock.Held()) {
        why = UnlockedWhy(dir, c_lockName, place.dir + "/" + c_lockName, lock.Error());
        return false;
    }
    if (LockedHook())
        LockedHook()();
    SharedValues current;
    if (!Load(dir, place.leaf, place.path, current, true, &why))
        return false;
    if (remove) {
        // A file that holds a value is somebody's: it stays.
        if (!current->empty())
            return true;
        SectionCache::Get().Forget(place.path);
        if (::unlinkat(dir, place.leaf.c_str(), 0) != 0 && errno != ENOENT) {
            why = ErrorAt(place.path, errno);
            return false;
        }
        return true;
    }
    const auto found = current->find(name);
    if (value) {
        if (found != current->end() && found->second == *value)
            return true;  // already stored: nothing to write
    } else if (found == current->end()) {
        return true;  // nothing to delete
    }
    auto changed = std::make_shared<Values>(*current);
    if (value)
        (*changed)[name] = *value;
    else
        changed->erase(name);
    return Store(dir, place.leaf, place.path, changed, why);
}

// Whether the section file is certainly not there: no root yet, no folder
// of the view, or no file.
bool SectionMissing(const std::string& section, const RegistryView& view)
{
    SectionPlace place;
    RegistryRootHold::Shared root;
    if (!Place(section, view, place))
        return false;
    const RegistryRootHold::Outcome outcome = RegistryRootHold::Open(place.root, false, root);
    if (outcome != RegistryRootHold::Outcome::Held)
        return outcome == RegistryRootHold::Outcome::Missing;
    FileDescriptor owned;
    const int dir = ViewFolder(root->Fd(), view, false, owned);
    struct stat st;
    if (dir < 0)
        return errno == ENOENT;
    return ::fstatat(dir, place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_cacheMadeAtLoad = (SectionCache::Get(), true);

}  // namespace

const uint64_t RegistryStore::c_maxSectionBytes = 16ull * 1024 * 1024;
// The temporary file's name is its own, whatever the section's.
const size_t RegistryStore::c_maxSectionFileName = NAME_MAX;

std::string RegistryStore::Unholdable(const std::string& section, const std::string& name, const std::string& value)
{
    const std::string stored = NormalizeSection(section);
    if (stored.empty())
        return "names no section";
    if (name.empty())
        return "names no value";
    const size_t fileName = FileComponent(stored).size();
    if (fileName > c_maxSectionFileName)
        return "the section name is " + std::to_string(fileName) + " bytes as a file name, more than the " +
               std::to_string(c_maxSectionFileName) + " the registry can hold";
    std::string line;
    AppendEscaped(line, name, true);
    line += '=';
    AppendEscaped(line, value, false);
    if (line.size() + 1 > c_maxSectionBytes)
        return "the value's line is " + std::to_string(line.size() + 1) + " bytes in the section file, more than the " +
               std::to_string(c_maxSectionBytes) + " a section can hold";
    return std::string();
}

std::string RegistryStore::Root()
{
    std::string root;
    std::string problem;
    if (!StandinSettings::Folder(StandinSettings::c_registryRoot, root, problem)) {
        StandinSettings::Tell(problem);
        return std::string();
    }
    if (root.empty()) {
        char home[4096];
        if (GetTrelvanHomeDir(home, sizeof(home)) != 0)
            return std::string();
        root = std::string(home) + "/" + c_rootLeaf;
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

std::string RegistryStore::NormalizeSection(const std::string& section)
{
    if (!section.empty() && section[0] == '~')
        return section.substr(1);
    return section;
}

std::string RegistryStore::SectionPath(const std::string& section, const View& view)
{
    SectionPlace place;
    return Place(section, view, place) ? place.path : std::string();
}

void RegistryStore::SetWhileLocked(WhileLocked hook) { LockedHook() = std::move(hook); }

bool RegistryStore::Read(const std::string& section, const std::string& name, std::string& value, const View& view)
{
    SharedValues values;
    if (name.empty() || !ReadValues(section, view, values))
        return false;
    const auto found = values->find(name);
    if (found == values->end())
        return false;
    value = found->second;
    return true;
}

std::map<std::string, std::string> RegistryStore::ReadSection(const std::string& section, const View& view)
{
    SharedValues values;
    if (!ReadValues(section, view, values))
        return Values();
    return *values;
}

bool RegistryStore::Write(const std::string& section, const std::string& name, const std::string& value,
                          const View& view)
{
    if (name.empty())
        return false;
    // The value already stored needs no write, and so no lock either.
    SharedValues values;
    if (ReadValues(section, view, values)) {
        const auto found = values->find(name);
        if (found != values->end() && found->second == value)
            return true;
    }
    std::string why;
    return Modify(section, view, name, &value, why) || Failed(why);
}

bool RegistryStore::Delete(const std::string& section, const std::string& name, const View& view)
{
    if (name.empty())
        return false;
    std::string why;
    return SectionMissing(section, view) || Modify(section, view, name, nullptr, why) || Failed(why);
}

bool RegistryStore::IsMissing(const std::string& section, const View& view) { return SectionMissing(section, view); }

bool RegistryStore::RemoveIfEmpty(const std::string& section, const View& view)
{
    std::string why;
    return SectionMissing(section, view) || Modify(section, view, std::string(), nullptr, why, true) || Failed(why);
}

RegistryStore::WhyFailed*& RegistryStore::Innermost()
{
    thread_local WhyFailed* innermost = nullptr;
    return innermost;
}

bool RegistryStore::Failed(const std::string& why)
{
    if (Innermost() && !why.empty())
        Innermost()->m_text = why;
    return false;
}

RegistryStore::WhyFailed::WhyFailed() : m_outer(Innermost()) { Innermost() = this; }

RegistryStore::WhyFailed::~WhyFailed() { Innermost() = m_outer; }

namespace {

// The digits' magnitude, refused beyond `limit`.
bool DecimalMagnitude(const char* digits, size_t count, unsigned long long limit, unsigned long long& magnitude)
{
    const unsigned c_base = 10;
    if (count == 0)
        return false;
    unsigned long long total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(digits[i] - '0');
        if (total > (limit - digit) / c_base)
            return false;
        total = total * c_base + digit;
    }
    magnitude = total;
    return true;
}

}  // namespace

bool RegistryStore::ParseNumber(const std::string& text, long long min, long long max, long long& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const size_t skip = negative ? 1 : 0;
    // LLONG_MIN's magnitude is one more than LLONG_MAX.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
    unsigned long long magnitude = 0;
    if (!DecimalMagnitude(text.data() + skip, text.size() - skip, limit, magnitude))
        return false;
    const long long number = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    if (number < min || number > max)
        return false;
    value = number;
    return true;
}

bool RegistryStore::ParseUnsigned(const std::string& text, unsigned long long& value)
{
    return DecimalMagnitude(text.data(), text.size(), ULLONG_MAX, value);
}
