#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>

#include "event/EvEvent.h"
#include "event/standin/DebugLevel.h"
#include "info/KyPaths.h"
#include "registry/standin/RegistryStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "util/CXqDirectory.h"
#include "util/KyNamedMutex.h"
#include "util/standin/KyLockPath.h"
#include "util/standin/StandinSettings.h"

namespace {

class StandinSettingsTest : public SimFixture {
protected:
    // The "Error" lines the stand-ins logged, in order.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : sim::Simulation::Get().Logs())
            if (line.kind == "Error")
                errors.push_back(line.text);
        return errors;
    }
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// Each setting's value against its rule: the problem names the setting and
// its value; unset and empty values take the default.
TEST_F(StandinSettingsTest, EachValueFollowsItsRule)
{
    struct Case {
        const char* setting;
        const char* value;  // null: unset
        std::string problem;
    } cases[] = {
        {"ORA_HOME_DIR", nullptr, ""},
        {"ORA_HOME_DIR", "", ""},
        {"ORA_HOME_DIR", "/opt/x/", ""},
        {"ORA_HOME_DIR", "opt/x", "ORA_HOME_DIR=opt/x: a folder setting must be an absolute path"},
        {"ORA_TEMP_DIR", "./tmp", "ORA_TEMP_DIR=./tmp: a folder setting must be an absolute path"},
        {"ORA_REGISTRY_ROOT", "Registry", "ORA_REGISTRY_ROOT=Registry: a folder setting must be an absolute path"},
        {"ORA_LOCK_DIR", "locks", "ORA_LOCK_DIR=locks: a folder setting must be an absolute path"},
        {"ORA_RUN_DIR", "~/run", "ORA_RUN_DIR=~/run: a folder setting must be an absolute path"},
        {"ORA_DEBUG_LEVEL", "", ""},
        {"ORA_DEBUG_LEVEL", "0", ""},
        {"ORA_DEBUG_LEVEL", "9", ""},
        {"ORA_DEBUG_LEVEL", "10", "ORA_DEBUG_LEVEL=10: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_LEVEL", "-1", "ORA_DEBUG_LEVEL=-1: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_LEVEL", "high", "ORA_DEBUG_LEVEL=high: not a debug level (a whole number from 0 to 9)"},
        // Plain digits only.
        {"ORA_DEBUG_LEVEL", "0x5", "ORA_DEBUG_LEVEL=0x5: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_LEVEL", "+3", "ORA_DEBUG_LEVEL=+3: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_LEVEL", " 3", "ORA_DEBUG_LEVEL= 3: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_LEVEL", "03", ""},
        // A line break or an escape in a value is shown, not written.
        {"ORA_DEBUG_LEVEL", "1\nError [x] forged",
         "ORA_DEBUG_LEVEL=1\\x0AError [x] forged: not a debug level (a whole number from 0 to 9)"},
        {"ORA_DEBUG_STDERR", "\x1b[2J",
         "ORA_DEBUG_STDERR=\\x1B[2J: must be 1 (echo debug lines to stderr) or 0 (do not)"},
        {"ORA_LOCK_DIR", "a\rb\\c", "ORA_LOCK_DIR=a\\x0Db\\x5Cc: a folder setting must be an absolute path"},
        {"ORA_DEBUG_STDERR", "", ""},
        {"ORA_DEBUG_STDERR", "0", ""},
        {"ORA_DEBUG_STDERR", "1", ""},
        {"ORA_DEBUG_STDERR", "yes", "ORA_DEBUG_STDERR=yes: must be 1 (echo debug lines to stderr) or 0 (do not)"},
        {"ORA_DEBUG_STDERR", "off", "ORA_DEBUG_STDERR=off: must be 1 (echo debug lines to stderr) or 0 (do not)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + (c.value ? c.value : "(unset)"));
        c.value ? setenv(c.setting, c.value, 1) : unsetenv(c.setting);
        const std::vector<std::string> problems = StandinSettings::Problems();
        EXPECT_EQ(problems, c.problem.empty() ? std::vector<std::string>() : std::vector<std::string>{c.problem});
        unsetenv(c.setting);
    }
    setenv("ORA_DEBUG_STDERR", "0", 1);
    bool echo = true;
    std::string problem;
    EXPECT_TRUE(StandinSettings::DebugEcho(echo, problem));
    EXPECT_FALSE(echo);
    setenv("ORA_DEBUG_STDERR", "1", 1);
    EXPECT_TRUE(StandinSettings::DebugEcho(echo, problem));
    EXPECT_TRUE(echo);
}

// A stand-in that meets a relative folder setting reaches nothing there and
// tells the problem once, naming the setting.
TEST_F(StandinSettingsTest, ARelativeFolderNamesNoFolder)
{
    char buffer[4096];
    setenv("ORA_HOME_DIR", "trelvan", 1);
    EXPECT_EQ(GetTrelvanHomeDir(buffer, sizeof buffer), -1);
    EXPECT_EQ(GetTrelvanHomeDir(buffer, sizeof buffer), -1);
    EXPECT_EQ(GetTrelvanBaseTempPath(buffer, sizeof buffer), -1);
    EXPECT_EQ(RegistryStore::Root(), "");
    EXPECT_THAT(Errors(), ::testing::ElementsAre("ORA_HOME_DIR=trelvan: a folder setting must be an absolute path"));

    // The temporary folder of its own needs no install folder.
    setenv("ORA_TEMP_DIR", (TempDir() + "/temp").c_str(), 1);
    ASSERT_EQ(GetTrelvanBaseTempPath(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), TempDir() + "/temp/");

    setenv("ORA_REGISTRY_ROOT", "registry", 1);
    EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sValue", "v"));
    setenv("ORA_LOCK_DIR", "locks", 1);
    EXPECT_EQ(KyLockPath::PathFor("mutex", "m"), "");
    KyNamedMutex mutex("m");
    EXPECT_FALSE(mutex.lock(0));
    EXPECT_THAT(Errors(), ::testing::ElementsAre(::testing::StartsWith("ORA_HOME_DIR="),
                                                 ::testing::StartsWith("ORA_REGISTRY_ROOT=registry: "),
                                                 ::testing::StartsWith("ORA_LOCK_DIR=locks: ")));
}

// A folder setting with a control character (a line break) makes no folder,
// as one with ".." does not: a stand-in that would make or use it refuses
// it, naming the setting and showing the value. So is a folder made under
// the install or the temporary folder.
TEST_F(StandinSettingsTest, AControlCharacterMakesNoFolder)
{
    const std::string broken = TempDir() + "/a\nb";
    const std::string shown = TempDir() + "/a\\x0Ab";
    const char* const rule = " holds a control character";
    for (const char* setting : {StandinSettings::c_lockDir, StandinSettings::c_runDir}) {
        SCOPED_TRACE(setting);
        setenv(setting, broken.c_str(), 1);
        std::string problem;
        std::string raw;
        EXPECT_EQ(StandinSettings::OwnerOnlyFolder(setting, "/unused", problem, &raw), "");
        EXPECT_EQ(problem, std::string(setting) + ": " + shown + rule);
        EXPECT_EQ(raw, std::string(setting) + ": " + broken + rule);
    }
    EXPECT_EQ(KyLockPath::PathFor("mutex", "m"), "");
    KyNamedMutex mutex("m");
    EXPECT_FALSE(mutex.lock(0));
    // The registry's root, set or under the install folder.
    setenv(StandinSettings::c_registryRoot, (broken + "/registry").c_str(), 1);
    EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sValue", "v"));
    unsetenv(StandinSettings::c_registryRoot);
    setenv(StandinSettings::c_homeDir, broken.c_str(), 1);
    EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sValue", "v"));
    // A folder the core has made under the temporary folder.
    EXPECT_TRUE(CXqDirectory::Create(broken + "/temp/LogBackup_1", true).IsError());
    EXPECT_THAT(Errors(),
                ::testing::ElementsAre(
                    "ORA_LOCK_DIR: " + shown + rule,
                    "ORA_REGISTRY_ROOT: " + shown + "/registry" + rule + "; the registry is not used",
                    "ORA_REGISTRY_ROOT (not set): " + shown + "/Registry" + rule + "; the registry is not used"));
    EXPECT_EQ(ModeOf(broken), 0u);
}

// Every control byte in a folder's name is refused, not only a line break:
// each one below the blank, and DEL. The blank, the tilde and the bytes
// beyond ASCII (a name in UTF-8) are names like any other. The lock and run
// folders, the registry's root and a folder made under the temporary folder
// all meet the one rule.
TEST_F(StandinSettingsTest, EveryControlByteInAFolderNameIsRefused)
{
    const struct {
        const char* what;
        unsigned char byte;
        bool refused;
    } cases[] = {
        {"the first control byte", 0x01, true},
        {"a tab", '\t', true},
        {"a line break", '\n', true},
        {"a carriage return", '\r', true},
        {"an escape", 0x1b, true},
        {"the last byte below the blank", 0x1f, true},
        {"DEL", 0x7f, true},
        {"the blank", 0x20, false},
        {"the tilde, the last byte before DEL", 0x7e, false},
        {"the first byte beyond ASCII", 0x80, false},
        {"the last byte", 0xff, false},
    };
    const char* const rule = " holds a control character";
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string leaf = "a" + std::string(1, static_cast<char>(c.byte)) + "b" + std::to_string(++row);
        const std::string path = TempDir() + "/" + leaf;
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c.byte);
        const std::string shown = TempDir() + "/a" + hex + "b" + std::to_string(row);

        std::vector<std::string> parts;
        std::string why;
        errno = 0;
        EXPECT_EQ(StandinSettings::FolderParts(path, parts, why, true), !c.refused);
        if (c.refused) {
            EXPECT_EQ(why, shown + rule);
            EXPECT_EQ(errno, EINVAL);
            EXPECT_TRUE(parts.empty());
        } else {
            ASSERT_FALSE(parts.empty());
            EXPECT_EQ(parts.back(), leaf);
        }
        for (const char* setting : {StandinSettings::c_lockDir, StandinSettings::c_runDir}) {
            SCOPED_TRACE(setting);
            setenv(setting, path.c_str(), 1);
            std::string problem;
            EXPECT_EQ(StandinSettings::OwnerOnlyFolder(setting, "/unused", problem), c.refused ? "" : path);
            EXPECT_EQ(problem, c.refused ? std::string(setting) + ": " + shown + rule : "");
            unsetenv(setting);
        }
        setenv(StandinSettings::c_registryRoot, (path + "/registry").c_str(), 1);
        EXPECT_EQ(RegistryStore::Write("OracleAgent", "sValue", "v"), !c.refused);
        unsetenv(StandinSettings::c_registryRoot);
        EXPECT_EQ(CXqDirectory::Create(path + "/temp/LogBackup_1", true).IsError(), c.refused);
        // Nothing is made under a name refused; a name taken is an owner-only folder.
        EXPECT_EQ(ModeOf(path), c.refused ? 0u : 0700u);
    }
}

// A debug level that is not one keeps every level, and says so.
TEST_F(StandinSettingsTest, ADebugLevelThatIsNoneKeepsEveryLevel)
{
    setenv("ORA_DEBUG_LEVEL", "verbose", 1);
    Sim().Reset();
    EXPECT_EQ(evstandin::DebugLevel(), StandinSettings::c_everyLevel);
    EvEvent event;
    event.DebugLvl("tag", StandinSettings::c_maxDebugLevel, "kept");
    EXPECT_TRUE(Sim().HasLog("kept"));
    EXPECT_THAT(Errors(), ::testing::ElementsAre(::testing::StartsWith("ORA_DEBUG_LEVEL=verbose: ")));

    setenv("ORA_DEBUG_LEVEL", "2", 1);
    Sim().Reset();
    event.DebugLvl("tag", 3, "dropped");
    event.DebugLvl("tag", 2, "level two");
    EXPECT_FALSE(Sim().HasLog("dropped"));
    EXPECT_TRUE(Sim().HasLog("level two"));
    EXPECT_TRUE(Errors().empty());
}

// An owner-only folder that is there is used only as it is: one of other
// modes, a link or another user's is refused, naming the setting, and keeps
// its mode; a missing one is made with mode 0700 whatever the umask.
TEST_F(StandinSettingsTest, AnExistingFolderKeepsItsMode)
{
    struct Case {
        const char* name;
        mode_t mode;  // of a folder made beforehand; 0: none
        std::string refusal;
    } cases[] = {
        {"sticky and open to all", 01777, "is open to others (mode 1777)"},
        {"readable by others", 0755, "is open to others (mode 0755)"},
        {"group-writable", 0770, "is open to others (mode 0770)"},
        {"owner-only", 0700, ""},
        {"missing", 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = TempDir() + "/locks" + std::to_string(++n);
        if (c.mode != 0) {
            ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        }
        setenv("ORA_LOCK_DIR", dir.c_str(), 1);
        const mode_t umaskBefore = ::umask(0277);
        const std::string path = KyLockPath::PathFor("mutex", "m");
        ::umask(umaskBefore);
        std::string problem;
        const std::string used = StandinSettings::OwnerOnlyFolder("ORA_LOCK_DIR", "/unused", problem);
        if (c.refusal.empty()) {
            EXPECT_EQ(path, dir + "/" + KyLockPath::FileNameFor("mutex", "m"));
            EXPECT_EQ(used, dir);
            EXPECT_EQ(ModeOf(dir), 0700u);
        } else {
            EXPECT_EQ(path, "");
            EXPECT_EQ(used, "");
            EXPECT_EQ(problem, "ORA_LOCK_DIR: folder " + dir + " " + c.refusal +
                                   "; a folder this program did not make keeps its mode: use one of mode 0700");
            EXPECT_TRUE(Sim().HasLog(problem));
            EXPECT_EQ(ModeOf(dir), c.mode);
        }
    }
}

TEST_F(StandinSettingsTest, ALinkOrAnotherUsersFolderIsRefused)
{
    const std::string real = TempDir() + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    const std::string link = TempDir() + "/link";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    std::string problem;
    setenv("ORA_RUN_DIR", link.c_str(), 1);
    EXPECT_EQ(StandinSettings::OwnerOnlyFolder("ORA_RUN_DIR", "/unused", problem), "");
    EXPECT_EQ(problem, "ORA_RUN_DIR: " + link + " is a symbolic link, not a folder");

    const std::string file = TempDir() + "/file";
    ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
    setenv("ORA_RUN_DIR", file.c_str(), 1);
    EXPECT_EQ(StandinSettings::OwnerOnlyFolder("ORA_RUN_DIR", "/unused", problem), "");
    EXPECT_EQ(problem, "ORA_RUN_DIR: " + file + " is not a folder");

    // The default is named as such when the setting is not set.
    unsetenv("ORA_RUN_DIR");
    EXPECT_EQ(StandinSettings::OwnerOnlyFolder("ORA_RUN_DIR", file, problem), "");
    EXPECT_EQ(problem, "ORA_RUN_DIR (not set): " + file + " is not a folder; set ORA_RUN_DIR to a folder of this user");

    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    const uid_t other = 4242;
    ASSERT_EQ(::chown(real.c_str(), other, other), 0);
    setenv("ORA_RUN_DIR", real.c_str(), 1);
    EXPECT_EQ(StandinSettings::OwnerOnlyFolder("ORA_RUN_DIR", "/unused", problem), "");
    EXPECT_EQ(problem, "ORA_RUN_DIR: folder " + real + " belongs to user id 4242, not to this user (0)");
}

// With ORA_LOCK_DIR unset, the lock folder is one no other user can make
// first: root's under /run whatever TMPDIR says, another user's in their
// runtime folder or home. A default folder someone else made is refused,
// naming it and the setting that names another.
TEST_F(StandinSettingsTest, DefaultLockFolderIsNoSharedPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can act as another user";
    setenv("TMPDIR", TempDir().c_str(), 1);
    EXPECT_EQ(KyLockPath::DefaultDirectory(), "/run/oralocks");

    const uid_t user = 4242;
    ASSERT_EQ(::chmod(TempDir().c_str(), 0711), 0);
    const std::string runtime = TempDir() + "/runtime";
    const std::string home = TempDir() + "/home";
    const std::string taken = TempDir() + "/taken";
    for (const std::string& dir : {runtime, home, taken}) {
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
    }
    // Made first by another user (root here) in the user's runtime folder.
    ASSERT_EQ(::mkdir((taken + "/oralocks").c_str(), 0700), 0);
    const std::string hint = "; set ORA_LOCK_DIR to a folder of this user";
    const std::string unset = "(unset)";
    struct Case {
        std::string runtime;  // XDG_RUNTIME_DIR
        std::string home;     // HOME
        std::string used;     // empty: refused
        std::string problem;
    } cases[] = {
        {runtime, home, runtime + "/oralocks", ""},
        {unset, home, home + "/.oralocks", ""},
        {"runtime", home + "/", home + "/.oralocks", ""},
        {"runtime", "home", "", "ORA_LOCK_DIR (not set): this user has no runtime or home folder to keep it in" + hint},
        {unset, unset, "", "ORA_LOCK_DIR (not set): this user has no runtime or home folder to keep it in" + hint},
        {taken, home, "",
         "ORA_LOCK_DIR (not set): folder " + taken + "/oralocks belongs to user id 0, not to this user (4242)" + hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime + " " + c.home);
        const ChildResult result = RunInChild([&c, &unset](ChildChannel& out) {
            if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
                return 2;
            for (const auto& setting : {std::make_pair("XDG_RUNTIME_DIR", c.runtime), std::make_pair("HOME", c.home)}) {
                if (setting.second == unset)
                    unsetenv(setting.first);
                else
                    setenv(setting.first, setting.second.c_str(), 1);
            }
            std::string problem;
            const std::string used =
                StandinSettings::OwnerOnlyFolder(StandinSettings::c_lockDir, KyLockPath::DefaultDirectory(), problem);
            out.Say(used + "|" + problem);
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        EXPECT_EQ(result.output, c.used + "|" + c.problem);
        if (!c.used.empty()) {
            EXPECT_EQ(ModeOf(c.used), 0700u);
        }
    }
}

// A problem is told once until the simulation is reset.
TEST_F(StandinSettingsTest, AProblemIsToldOnce)
{
    StandinSettings::Tell("X=1: wrong");
    StandinSettings::Tell("X=1: wrong");
    StandinSettings::Tell("Y=2: wrong");
    EXPECT_THAT(Errors(), ::testing::ElementsAre("X=1: wrong", "Y=2: wrong"));
    Sim().Reset();
    StandinSettings::Tell("X=1: wrong");
    EXPECT_THAT(Errors(), ::testing::ElementsAre("X=1: wrong"));
}

// A folder setting is checked from "/" down: a folder on the way that is a
// link, or that another user could change, is refused, and nothing is made
// behind it; a sticky folder open to all (the temporary directory) is not.
TEST_F(StandinSettingsTest, EveryFolderOnTheWayIsChecked)
{
    const std::string target = TempDir() + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), (TempDir() + "/linked").c_str()), 0);
    for (const auto& open : {std::make_pair("open", 0777), std::make_pair("sticky", 01777)}) {
        const std::string dir = TempDir() + "/" + open.first;
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(dir.c_str(), open.second), 0);
    }
    struct Case {
        const char* folder;   // under the test's folder
        std::string problem;  // after the test's folder; empty: used
    } cases[] = {
        {"/linked/locks", "/linked is a symbolic link, not a folder"},
        {"/linked/a/locks", "/linked is a symbolic link, not a folder"},
        {"/open/locks", "/open/locks is open to others' writes (mode 0777)"},
        {"/sticky/locks", ""},
        {"/missing/locks", "/missing: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string dir = TempDir() + c.folder;
        setenv("ORA_LOCK_DIR", dir.c_str(), 1);
        std::string problem;
        const std::string used = StandinSettings::OwnerOnlyFolder("ORA_LOCK_DIR", "/unused", problem);
        if (c.problem.empty()) {
            EXPECT_EQ(used, dir);
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(used, "");
            EXPECT_THAT(problem, ::testing::StartsWith("ORA_LOCK_DIR: "));
            EXPECT_THAT(problem, ::testing::HasSubstr(c.problem));
        }
    }
    EXPECT_EQ(ModeOf(target + "/locks"), 0u);

    // The registry root is read only through such a way.
    ASSERT_EQ(::mkdir((target + "/registry").c_str(), 0700), 0);
    setenv("ORA_REGISTRY_ROOT", (target + "/registry").c_str(), 1);
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "sValue", "v"));
    setenv("ORA_REGISTRY_ROOT", (TempDir() + "/linked/registry").c_str(), 1);
    std::string value;
    EXPECT_FALSE(RegistryStore::Read("OracleAgent", "sValue", value));
    EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sOther", "w"));
    EXPECT_THAT(Errors(), ::testing::Contains(::testing::HasSubstr("/linked is a symbolic link, not a folder")));
}

// The kernel's process and system tables hold no folder of the stand-ins:
// the walk refuses them as the core's does, whatever their owner and mode.
TEST_F(StandinSettingsTest, NoFolderIsTakenInTheKernelsTables)
{
    for (const char* folder : {"/proc/sys/oralocks", "/sys/kernel/oralocks"}) {
        SCOPED_TRACE(folder);
        const std::string table = std::string(folder).substr(0, std::string(folder).find('/', 1));
        setenv(StandinSettings::c_lockDir, folder, 1);
        std::string problem;
        EXPECT_EQ(StandinSettings::OwnerOnlyFolder(StandinSettings::c_lockDir, "/unused", problem), "");
        EXPECT_EQ(problem, "ORA_LOCK_DIR: " + table + " is in the kernel's process or system tables");
        EXPECT_EQ(KyLockPath::PathFor("mutex", "m"), "");
    }
}

// A folder setting's folder is judged as the one its name reaches, however
// it is spelled: ".", empty parts and a closing "/" name the folder they
// stand in, which must be owner-only; ".." is refused.
TEST_F(StandinSettingsTest, AFolderIsJudgedWhateverItsSpelling)
{
    const std::string open = TempDir() + "/open";
    const std::string own = TempDir() + "/own";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0700), 0);
    struct Case {
        std::string value;
        std::string used;     // empty: refused
        std::string problem;  // a part of it
    } cases[] = {
        {open + "/.", "", "folder " + open + " is open to others (mode 0777)"},
        {open + "/./", "", "folder " + open + " is open to others (mode 0777)"},
        {open + "//", "", "folder " + open + " is open to others (mode 0777)"},
        {open + "/", "", "folder " + open + " is open to others (mode 0777)"},
        {TempDir() + "//open/./.", "", "folder " + open + " is open to others (mode 0777)"},
        {own + "/sub/..", "", own + "/sub/.. climbs out of a folder"},
        {own + "/../open", "", own + "/../open climbs out of a folder"},
        {own + "/./sub//", own + "/sub", ""},
    };
    for (const char* setting : {StandinSettings::c_lockDir, StandinSettings::c_runDir}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(setting) + "=" + c.value);
            setenv(setting, c.value.c_str(), 1);
            std::string problem;
            EXPECT_EQ(StandinSettings::OwnerOnlyFolder(setting, "/unused", problem), c.used);
            if (c.used.empty())
                EXPECT_THAT(problem, ::testing::HasSubstr(std::string(setting) + ": " + c.problem));
            else
                EXPECT_EQ(problem, "");
        }
    }
    // The lock files follow: none is made under a refused spelling.
    setenv(StandinSettings::c_lockDir, (open + "/.").c_str(), 1);
    EXPECT_EQ(KyLockPath::PathFor("mutex", "m"), "");
    EXPECT_EQ(ModeOf(open), 0777u);
}

}  // namespace
