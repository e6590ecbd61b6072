#include "registry/standin/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "info/KyPaths.h"
#include "util/CXqDirectory.h"
#include "util/CXqFile.h"

namespace {

const char* const c_rootSetting = "ORA_REGISTRY_ROOT";
const char* const c_rootLeaf = "Registry";
const char* const c_serverDir = ".server";
const char* const c_instanceDir = ".instance";
const char* const c_lockName = ".lock";
const uint64_t c_maxSectionBytes = 16ull * 1024 * 1024;

bool NeedsEscape(char c, bool inName)
{
    return c == '%' || c == '\n' || c == '\r' || c == '\0' || (inName && c == '=');
}

std::string Escape(const std::string& text, bool inName)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (NeedsEscape(c, inName)) {
            const unsigned char u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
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
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || (c == '.' && !out.empty());
        if (safe) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

std::string ViewDir(const RegistryView& view)
{
    std::string dir = RegistryStore::Root();
    if (dir.empty())
        return dir;
    if (view.instance && *view.instance)
        dir += std::string("/") + c_instanceDir + "/" + FileComponent(view.instance);
    if (view.serverView)
        dir += std::string("/") + c_serverDir;
    return dir;
}

typedef std::map<std::string, std::string> Values;

bool Parse(const std::string& path, Values& values)
{
    std::string text;
    if (CXqFile::ReadAll(path, text, c_maxSectionBytes).IsError())
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos || eq == 0)
            continue;
        values[Unescape(line.substr(0, eq))] = Unescape(line.substr(eq + 1));
    }
    return true;
}

// Holds the root's lock for one read-modify-write of a section.
class RootLock {
public:
    explicit RootLock(const std::string& dir) : m_fd(-1)
    {
        m_fd = ::open((dir + "/" + c_lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~RootLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool Store(const std::string& path, const Values& values)
{
    std::string text;
    for (const auto& v : values)
        text += Escape(v.first, true) + "=" + Escape(v.second, false) + "\n";
    // A leading dot keeps the temporary name apart from every section's file name.
    const size_t slash = path.rfind('/');
    const std::string temp =
        path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp." + std::to_string(::getpid());
    CXqFile file;
    if (file.Open(temp, "w").IsError())
        return false;
    bool ok = !file.Write(text.data(), static_cast<uint32_t>(text.size())).IsError() && !file.Flush().IsError();
    ok = ok && ::fsync(::fileno(file.GetHandle())) == 0;
    ok = !file.Close().IsError() && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

// Applies one change to a section under the lock.
template <typename Change>
bool Modify(const std::string& section, const RegistryView& view, Change change)
{
    const std::string path = RegistryStore::SectionPath(section, view);
    if (path.empty())
        return false;
    const std::string dir = path.substr(0, path.rfind('/'));
    if (CXqDirectory::Create(dir, true).IsError())
        return false;
    RootLock lock(dir);
    if (!lock.Held())
        return false;
    Values values;
    if (CXqFile::Exists(path) && !Parse(path, values))
        return false;
    if (!change(values))
        return true;  // nothing to write
    return Store(path, values);
}

}  // namespace

std::string RegistryStore::Root()
{
    const char* setting = std::getenv(c_rootSetting);
    std::string root;
    if (setting && *setting) {
        root = setting;
    } else {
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
    const std::string name = NormalizeSection(section);
    const std::string dir = ViewDir(view);
    if (name.empty() || dir.empty())
        return std::string();
    return dir + "/" + FileComponent(name);
}

bool RegistryStore::Read(const std::string& section, const std::string& name, std::string& value,
                         const View& view)
{
    const std::string path = SectionPath(section, view);
    Values values;
    if (path.empty() || name.empty() || !Parse(path, values))
        return false;
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

std::map<std::string, std::string> RegistryStore::ReadSection(const std::string& section, const View& view)
{
    Values values;
    const std::string path = SectionPath(section, view);
    if (!path.empty())
        Parse(path, values);
    return values;
}

bool RegistryStore::Write(const std::string& section, const std::string& name, const std::string& value,
                          const View& view)
{
    if (name.empty())
        return false;
    return Modify(section, view, [&](Values& values) {
        values[name] = value;
        return true;
    });
}

bool RegistryStore::Delete(const std::string& section, const std::string& name, const View& view)
{
    if (name.empty())
        return false;
    if (SectionPath(section, view).empty())
        return false;
    if (!CXqFile::Exists(SectionPath(section, view)))
        return true;
    return Modify(section, view, [&](Values& values) { return values.erase(name) > 0; });
}
