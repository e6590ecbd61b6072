// Files of the host the agents read: the owner of the Oracle instance table
// (GetOracleUserName) and the lines of a SAP BR*Tools list
// (SapPhaseReport::CountLines). The input's first byte lays out the table
// (bits 0-1: a file, nothing, a folder or a link to a file; bit 2: owned by
// the unprivileged user rather than this process's), the second is the
// caller's room for the name (a signed byte), the third lays out the list
// (bits 0-2: a file, nothing, a folder, a link to a file, a pipe, the file
// named through "..", by a relative name); the rest is the list's content.
// Whatever they hold, the owner's name is written only when it fits the room
// (else an empty name), never past it, and only for a table that is there;
// the count is the list's line breaks and one for a last line without one,
// for a regular file the path plainly names, else 0, without waiting on a
// pipe.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/SapPhaseReport.h"
#include "event/EvEvent.h"
#include "host/HostUsers.h"
#include "legacy/OraAgentBase.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 64 * 1024;
const size_t c_headerSize = 3;
const uid_t c_rootUid = 0;
const char* const c_unprivilegedUser = "nobody";
const char* const c_configFolder = "/etc";
const char* const c_tableName = "/oratab";
const char* const c_listFolder = "/sap";
const char c_preset = '#';

enum TableKind { eTableFile, eTableAbsent, eTableFolder, eTableLink };
const uint8_t c_tableKindMask = 0x3;
const uint8_t c_tableNobodyBit = 0x4;

enum ListKind { eListFile, eListAbsent, eListFolder, eListLink, eListPipe, eListDotDot, eListRelative };
const uint8_t c_listKindMask = 0x7;

void Clear(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// The owner of what is laid out: the unprivileged user when asked for and
// this process may give files away, else this process's own user.
uid_t Owner(bool nobody)
{
    HostUser user;
    if (nobody && ::geteuid() == c_rootUid && HostUsers::ByName(c_unprivilegedUser, user))
        return static_cast<uid_t>(user.uid);
    return ::geteuid();
}

// Lays out the table; answers whether an owner can be read and whose.
bool LayOutTable(uint8_t flags, uid_t& owner)
{
    const std::string folder = fuzz::TempDir() + c_configFolder;
    const std::string table = folder + c_tableName;
    const std::string target = fuzz::TempDir() + "/tabletarget";
    Clear(table);
    owner = Owner((flags & c_tableNobodyBit) != 0);
    switch (flags & c_tableKindMask) {
    case eTableFile:
        std::ofstream(table) << "ORCL:/u01/db:N\n";
        Check(::lchown(table.c_str(), owner, static_cast<gid_t>(-1)) == 0);
        return true;
    case eTableFolder:
        Check(::mkdir(table.c_str(), 0755) == 0 && ::lchown(table.c_str(), owner, static_cast<gid_t>(-1)) == 0);
        return true;
    case eTableLink:
        std::ofstream(target) << "";
        Check(::chown(target.c_str(), owner, static_cast<gid_t>(-1)) == 0);
        Check(::symlink(target.c_str(), table.c_str()) == 0);
        return true;
    default:
        return false;
    }
}

// Lays out the list; answers the path to count and whether it is a regular
// file that the path plainly names.
std::string LayOutList(uint8_t flags, const std::string& content, bool& countable)
{
    const std::string folder = fuzz::TempDir() + c_listFolder;
    const std::string list = folder + "/list";
    const std::string target = folder + "/target";
    Clear(folder);
    Check(::mkdir(folder.c_str(), 0700) == 0);
    countable = false;
    switch (flags & c_listKindMask) {
    case eListFile:
        fuzz::WriteFile(list, reinterpret_cast<const uint8_t*>(content.data()), content.size());
        countable = true;
        return list;
    case eListFolder:
        Check(::mkdir(list.c_str(), 0700) == 0);
        return list;
    case eListLink:
        fuzz::WriteFile(target, reinterpret_cast<const uint8_t*>(content.data()), content.size());
        Check(::symlink(target.c_str(), list.c_str()) == 0);
        return list;
    case eListPipe:
        Check(::mkfifo(list.c_str(), 0600) == 0);
        return list;
    case eListDotDot:
        fuzz::WriteFile(list, reinterpret_cast<const uint8_t*>(content.data()), content.size());
        return folder + "/../" + (c_listFolder + 1) + "/list";
    case eListRelative:
        fuzz::WriteFile(list, reinterpret_cast<const uint8_t*>(content.data()), content.size());
        return list.substr(1);
    default:
        return list;
    }
}

void CheckTable(uint8_t flags, int8_t room)
{
    uid_t owner = 0;
    const bool there = LayOutTable(flags, owner);
    // Exactly the room the caller gives, so that a write past it is caught.
    const size_t bytes = room > 0 ? static_cast<size_t>(room) : 1;
    std::unique_ptr<char[]> name(new char[bytes]);
    std::memset(name.get(), c_preset, bytes);
    EvEvent event;
    const int rc = GetOracleUserName(name.get(), room, &event);
    HostUser user;
    const bool known = there && HostUsers::ById(owner, user);
    Check(rc == (known ? 0 : -1));
    if (!known || room <= 0) {
        for (size_t i = 0; i < bytes; ++i)
            Check(name[i] == c_preset);
        return;
    }
    const bool fits = user.name.size() < static_cast<size_t>(room);
    Check(std::memchr(name.get(), '\0', bytes) && std::string(name.get()) == (fits ? user.name : std::string()));
}

void CheckList(uint8_t flags, const std::string& content)
{
    bool countable = false;
    const std::string path = LayOutList(flags, content, countable);
    long long expected = 0;
    if (countable) {
        for (const char c : content)
            expected += c == '\n' ? 1 : 0;
        if (!content.empty() && content.back() != '\n')
            ++expected;
    }
    Check(SapPhaseReport::CountLines(path.c_str()) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        const std::string folder = fuzz::TempDir() + c_configFolder;
        ::setenv("ORA_SYSTEM_CONFIG_DIR", folder.c_str(), 1);
        // The unprivileged user must reach what is laid out.
        return ::chmod(fuzz::TempDir().c_str(), 0755) == 0 && ::mkdir(folder.c_str(), 0755) == 0;
    });
    if (size < c_headerSize || size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    CheckTable(data[0], static_cast<int8_t>(data[1]));
    CheckList(data[2], std::string(reinterpret_cast<const char*>(data) + c_headerSize, size - c_headerSize));
    return 0;
}
