#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>

#include "appmgr/KYAppType.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryRootHold.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RegistryFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/WaitUntil.h"

namespace {

class RegistryTest : public RegistryFixture {
protected:
    std::vector<std::string> FilesInRoot() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(RegistryRoot().c_str());
        if (!dir)
            return names;
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(dir);
        return names;
    }
};

TEST_F(RegistryTest, FailedReadsLeaveThePresetAlone)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sPresent", "yes"));
    struct Case {
        const char* name;
        const char* section;
        bool serverView;
    } cases[] = {
        {"sMissing", "OracleAgent", false},    // no such value
        {"sPresent", "NoSuchSection", false},  // no such section
        {"sPresent", nullptr, true},           // other view
        {"", "OracleAgent", false},            // no name
    };
    for (const auto& c : cases) {
        char buffer[16] = "preset";
        EXPECT_EQ(GetRegistryItemValue(c.name, buffer, sizeof(buffer), nullptr, c.serverView, c.section), -1)
            << c.name << " in " << (c.section ? c.section : "(default)");
        EXPECT_STREQ(buffer, "preset");
    }
    char buffer[16] = "preset";
    EXPECT_EQ(GetRegistryItemValue("sPresent", buffer, 0, nullptr, false, nullptr), -1);
    EXPECT_STREQ(buffer, "preset");
    EXPECT_EQ(GetRegInt("~Tavcore", "nMissing", -1), -1);
}

TEST_F(RegistryTest, SectionsWithAndWithoutTildeAreOne)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "nLOGBACKUPTODISK_ORCL", "5-77-22"));
    ASSERT_TRUE(SetRegInt("Tavcore", "LogBackupToDisk_9", 1));

    char buffer[32] = {0};
    EXPECT_EQ(GetRegistryItemValue("nLOGBACKUPTODISK_ORCL", buffer, sizeof(buffer), nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(buffer, "5-77-22");
    char viaDefault[32] = {0};
    EXPECT_EQ(GetRegistryItemValue("nLOGBACKUPTODISK_ORCL", viaDefault, sizeof(viaDefault), nullptr, false, nullptr),
              0);
    EXPECT_STREQ(viaDefault, "5-77-22");
    EXPECT_EQ(GetRegInt("~Tavcore", "LogBackupToDisk_9", -1), 1);

    ASSERT_TRUE(DeleteRegistry("~Tavcore", "LogBackupToDisk_9"));
    EXPECT_EQ(GetRegInt("Tavcore", "LogBackupToDisk_9", -1), -1);
}

// The store says ahead what it cannot hold, and what it says holds: a
// value it calls holdable is written, one it refuses fails to be.
TEST_F(RegistryTest, WhatTheStoreCannotHoldIsToldAhead)
{
    const size_t bound = RegistryStore::c_maxSectionFileName;
    struct Case {
        std::string section;
        std::string name;
        bool holdable;
    } cases[] = {
        {std::string(bound, 's'), "v", true},
        {"~" + std::string(bound, 's'), "v", true},
        {std::string(bound + 1, 's'), "v", false},
        {std::string(bound / 3, '%'), "v", true},  // each written as three bytes
        {std::string(bound / 3 + 1, '%'), "v", false},
        {"~", "v", false},
        {"Base", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section.substr(0, 3) + " of " + std::to_string(c.section.size()) + ", name " + c.name);
        EXPECT_EQ(RegistryStore::Unholdable(c.section, c.name, "1").empty(), c.holdable);
        EXPECT_EQ(RegistryStore::Write(c.section, c.name, "1"), c.holdable);
    }
    EXPECT_THAT(RegistryStore::Unholdable(std::string(300, 's'), "v", "1"),
                ::testing::HasSubstr("the section name is 300 bytes as a file name, more than the 255"));
}

// A section file may be exactly c_maxSectionBytes long: a value whose line
// (name, '=', value and the line end) fills it is held and read back whole;
// one byte more is refused, ahead and by the write.
TEST_F(RegistryTest, AValueLineAtTheSectionBoundIsHeldOnePastIsNot)
{
    const std::string name = "sFull";
    const size_t filling = RegistryStore::c_maxSectionBytes - name.size() - 2;
    for (const size_t past : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE("line of the bound + " + std::to_string(past));
        const std::string section = "FullLine" + std::to_string(past);
        const std::string value(filling + past, 'v');
        const std::string unholdable = RegistryStore::Unholdable(section, name, value);
        EXPECT_EQ(unholdable.empty(), past == 0) << unholdable;
        if (past != 0) {
            EXPECT_THAT(unholdable, ::testing::HasSubstr("the value's line is " +
                                                         std::to_string(RegistryStore::c_maxSectionBytes + past) +
                                                         " bytes in the section file"));
        }
        EXPECT_EQ(RegistryStore::Write(section, name, value), past == 0);
        std::string read;
        EXPECT_EQ(RegistryStore::Read(section, name, read), past == 0);
        EXPECT_TRUE(past != 0 || read == value) << "a value of " << read.size() << " bytes read back";
    }
}

TEST_F(RegistryTest, CopiesAreBoundedAndTerminated)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sLong", "abcdefgh"));
    char buffer[8];
    std::memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(GetRegistryItemValue("sLong", buffer, 4, nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'Z');  // nothing written past the given size

    char exact[9];
    EXPECT_EQ(GetRegistryItemValue("sLong", exact, sizeof(exact), nullptr, false, "OracleAgent"), 0);
    EXPECT_STREQ(exact, "abcdefgh");
}

TEST_F(RegistryTest, AnyTextSurvivesTheFile)
{
    const std::string value = "line1\nline2\r=%41%\tend";
    const std::string name = "odd=name%";
    ASSERT_TRUE(SetRegString("~OracleAgent", name, value));
    ASSERT_TRUE(SetRegString("~OracleAgent", "after", "x"));
    std::string read;
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", name, read));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "after", read));
    EXPECT_EQ(read, "x");
}

// What the registry writes is read by every process that shares the root,
// older ones too: a section's and an instance's file names and a section
// file's escapes stand byte for byte ("%" and two upper-case hex digits).
TEST_F(RegistryTest, StoredNamesAndValuesKeepTheirEscapes)
{
    RegistryView instance;
    instance.instance = ".In st";
    EXPECT_EQ(RegistryStore::SectionPath(".Odd name%\xc3", instance),
              RegistryRoot() + "/.instance/%2EIn%20st/%2EOdd%20name%25%C3");
    EXPECT_EQ(RegistryStore::SectionPath("a.b-c_d"), RegistryRoot() + "/a.b-c_d");

    ASSERT_TRUE(SetRegString("~Escapes", "n=a%\n", "v=%\r\n\t\xff"));
    std::ifstream in(RegistryStore::SectionPath("Escapes"));
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, "n%3Da%25%0A=v=%25%0D%0A\t\xff\n");
}

TEST_F(RegistryTest, IntegersParseStrictly)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"12abc", -1},
        {"", -1},
        {"99999999999", -1},
        {"2147483648", -1},
        {" -5", -1},
        {"5 ", -1},
        {"+5", -1},
        {"-", -1},
        {"0x10", -1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetRegString("~OracleAgent", "nValue", c.text));
        EXPECT_EQ(GetRegInt("~OracleAgent", "nValue", -1), c.expected) << c.text;
    }
}

TEST_F(RegistryTest, WritesAreRecordedAndCanBeMadeToFail)
{
    ASSERT_TRUE(SetRegInt("~Tavcore", "LogBackupToDisk_5", 1));
    ASSERT_TRUE(SetRegString("~OracleAgent", "sName", "value"));
    ASSERT_TRUE(DeleteRegistry("~OracleAgent", "sName"));
    const auto calls = Sim().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ToString(), "Registry::SetRegInt(~Tavcore, LogBackupToDisk_5, 1)");
    EXPECT_EQ(calls[1].ToString(), "Registry::SetRegString(~OracleAgent, sName, value)");
    EXPECT_EQ(calls[2].ToString(), "Registry::DeleteRegistry(~OracleAgent, sName)");

    Sim().Fail(call::Registry::SetRegInt, 2);  // counted since the reset: the second call
    EXPECT_FALSE(SetRegInt("~Tavcore", "nFailed", 3));
    EXPECT_EQ(GetRegInt("~Tavcore", "nFailed", -1), -1);

    ASSERT_TRUE(SetRegString("~OracleAgent", "sKeep", "v"));
    Sim().Fail(call::Registry::DeleteRegistry, 0);
    EXPECT_FALSE(DeleteRegistry("~OracleAgent", "sKeep"));
    EXPECT_EQ(CheckRegistryItemValue("sKeep", false), 1);
}

TEST_F(RegistryTest, DeletingWhatIsNotThereSucceeds)
{
    EXPECT_TRUE(DeleteRegistry("~NoSection", "sNothing"));
    ASSERT_TRUE(SetRegString("~OracleAgent", "sOther", "v"));
    EXPECT_TRUE(DeleteRegistry("~OracleAgent", "sNothing"));
    EXPECT_EQ(CheckRegistryItemValue("sOther", false), 1);
}

TEST_F(RegistryTest, CheckSeesTheDefaultSectionOfItsView)
{
    EXPECT_EQ(CheckRegistryItemValue("OraAgentBaseWait", false), 0);
    ASSERT_TRUE(SetRegString("~OracleAgent", "OraAgentBaseWait", ""));
    EXPECT_NE(CheckRegistryItemValue("OraAgentBaseWait", false), 0);  // set, even when empty
    EXPECT_EQ(CheckRegistryItemValue("OraAgentBaseWait", true), 0);

    RegistryView server;
    server.serverView = true;
    ASSERT_TRUE(RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "Y", server));
    EXPECT_NE(CheckRegistryItemValue("DoNotRetryBackup", true), 0);
    EXPECT_EQ(CheckRegistryItemValue("DoNotRetryBackup", false), 0);
}

TEST_F(RegistryTest, WritesLeaveOnlyWholeSectionFiles)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(SetRegInt("~OracleAgent", "n" + std::to_string(i), i));
    for (const auto& name : FilesInRoot())
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(GetRegInt("OracleAgent", "n" + std::to_string(i), -1), i);
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    const int processes = 4;
    const int perProcess = 25;
    std::vector<ChildProcess::Body> writers;
    for (int p = 0; p < processes; ++p)
        writers.push_back([p](ChildChannel&) {
            bool ok = true;
            for (int i = 0; i < perProcess; ++i)
                ok = RegistryStore::Write("Shared", "p" + std::to_string(p) + "_" + std::to_string(i), "1") && ok;
            return ok ? 0 : 1;
        });
    for (const ChildResult& result : RunInChildren(writers))
        EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(RegistryStore::ReadSection("~Shared").size(), size_t(processes * perProcess));
}

// Another process's write is seen by the next read here, whatever this
// process read before, also when the new file has the old one's size.
TEST_F(RegistryTest, ReadsSeeWritesOfOtherProcesses)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sValue", "0"));
    ASSERT_TRUE(SetRegString("~OracleAgent", "sOther", "kept"));
    for (int round = 1; round <= 5; ++round) {
        std::string read;
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        EXPECT_EQ(read, std::to_string(round - 1));
        const std::string next = std::to_string(round);
        ASSERT_TRUE(RunInChild([&](ChildChannel&) {
                        return SetRegString("~OracleAgent", "sValue", next) ? 0 : 1;
                    }).Succeeded());
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        EXPECT_EQ(read, next) << "round " << round;
    }
    // A hand edit in place counts too.
    {
        std::ofstream edit(RegistryStore::SectionPath("OracleAgent"), std::ios::app);
        edit << "sByHand=yes\n";
    }
    std::string read;
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sByHand", read));
    EXPECT_EQ(read, "yes");
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sOther", read));
    EXPECT_EQ(read, "kept");
}

// The file of a section stays the same file while what is written is what
// is stored already, and while what is deleted is not there.
TEST_F(RegistryTest, WritingTheStoredValueWritesNothing)
{
    const std::string path = RegistryStore::SectionPath("OracleAgent");
    auto fileNow = [&] {
        struct stat st;
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return std::make_pair(st.st_ino, st.st_mtim.tv_nsec);
    };
    ASSERT_TRUE(SetRegString("~OracleAgent", "sSame", "v"));
    ASSERT_TRUE(SetRegInt("OracleAgent", "nNumber", 0));
    const auto stored = fileNow();

    struct Case {
        const char* name;
        std::function<bool()> write;
        bool changes;
    } cases[] = {
        {"same text", [] { return SetRegString("~OracleAgent", "sSame", "v"); }, false},
        {"same number", [] { return SetRegInt("OracleAgent", "nNumber", 0); }, false},
        {"delete of nothing", [] { return DeleteRegistry("OracleAgent", "sNotThere"); }, false},
        {"new text", [] { return SetRegString("~OracleAgent", "sSame", "w"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write());
        EXPECT_EQ(fileNow() != stored, c.changes);
    }
    std::string read;
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sSame", read));
    EXPECT_EQ(read, "w");
    // Each call is still recorded as the library made it.
    EXPECT_EQ(Sim().Count(sim::call::Registry::SetRegString), 3u);
    EXPECT_EQ(Sim().Count(sim::call::Registry::SetRegInt), 2u);
}

// A root that someone else could change, or that is no folder, is neither
// read nor written, and the error names the setting. The root in use is
// judged again at every call, the way to it only when the setting names it
// anew: a root moved away and replaced by a link is still the folder that
// was checked, and the link is refused once the root is found again.
TEST_F(RegistryTest, UnsafeRootIsRefused)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& root)> spoil;  // false: the case cannot be made here
        bool heldStillUsed;                                  // until the setting names the root anew
    } cases[] = {
        {"link to a directory",
         [](const std::string& root) {
             return ::rename(root.c_str(), (root + ".real").c_str()) == 0 &&
                    ::symlink((root + ".real").c_str(), root.c_str()) == 0;
         },
         true},
        {"group-writable", [](const std::string& root) { return ::chmod(root.c_str(), 0770) == 0; }, false},
        {"others-writable", [](const std::string& root) { return ::chmod(root.c_str(), 0703) == 0; }, false},
        {"another user's",
         [](const std::string& root) { return ::geteuid() == 0 && ::chown(root.c_str(), 4242, 4242) == 0; }, false},
        {"a file",
         [](const std::string& root) {
             std::error_code failed;
             std::filesystem::remove_all(root, failed);
             return !failed && ::close(::creat(root.c_str(), 0600)) == 0;
         },
         false},
    };
    const std::string elsewhere = TempDir() + "/elsewhere";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = TempDir() + "/root" + std::to_string(++n);
        ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
        ASSERT_TRUE(SetRegString("~OracleAgent", "sValue", "before"));
        std::string read;
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        if (!c.spoil(root))
            continue;
        for (const bool foundAgain : {false, true}) {
            SCOPED_TRACE(foundAgain ? "found again" : "held");
            if (foundAgain) {
                ::setenv("ORA_REGISTRY_ROOT", elsewhere.c_str(), 1);
                EXPECT_FALSE(RegistryStore::Read("OracleAgent", "sValue", read));
                ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
            }
            const bool used = c.heldStillUsed && !foundAgain;
            EXPECT_EQ(RegistryStore::Read("OracleAgent", "sValue", read), used);
            EXPECT_EQ(SetRegString("~OracleAgent", "sNew", "x"), used);
            EXPECT_EQ(RegistryStore::ReadSection("OracleAgent").empty(), !used);
            EXPECT_EQ(Sim().HasLog("ORA_REGISTRY_ROOT: "), !used);
            EXPECT_EQ(Sim().HasLog(" " + root + " "), !used);
            // A delete the root refuses is a failure, not a value found missing.
            EXPECT_EQ(DeleteRegistry("~OracleAgent", "sValue"), used);
            Sim().Reset();
        }
    }
}

// The server's view and another instance's registry live in folders below
// the root: a link someone put in their place leads nowhere, for reads as
// for writes and deletes, and what it points to stays as it was.
TEST_F(RegistryTest, LinkInPlaceOfAViewFolderIsNotFollowed)
{
    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string planted = "sValue=planted\n";
    {
        std::ofstream(elsewhere + "/OracleAgent") << planted;
    }
    RegistryView server;
    server.serverView = true;
    RegistryView instance;
    instance.instance = "Instance001";
    struct Case {
        const char* name;
        RegistryView view;
        const char* link;  // below the root
    } cases[] = {
        {"the server view", server, "/.server"},
        {"another instance", instance, "/.instance/Instance001"},
    };
    ASSERT_TRUE(SetRegString("~OracleAgent", "sHere", "1"));
    ASSERT_EQ(::mkdir((RegistryRoot() + "/.instance").c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(elsewhere.c_str(), (RegistryRoot() + c.link).c_str()), 0);
        std::string read;
        EXPECT_FALSE(RegistryStore::Read("OracleAgent", "sValue", read, c.view));
        EXPECT_TRUE(RegistryStore::ReadSection("OracleAgent", c.view).empty());
        EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sWritten", "w", c.view));
        EXPECT_FALSE(RegistryStore::Delete("OracleAgent", "sValue", c.view));
        std::ifstream in(elsewhere + "/OracleAgent");
        const std::string there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(there, planted);
        EXPECT_FALSE(std::filesystem::exists(elsewhere + "/.lock"));
    }
}

// A root that is missing is made one folder at a time, each in the one
// before it and never through a link: a link someone swaps in for a missing
// folder between the look and the making (where a shared sticky folder lets
// anybody make one) makes nothing where it points, and no root is used.
TEST_F(RegistryTest, MissingRootIsMadeThroughNoLink)
{
    const std::string shared = TempDir() + "/shared";
    const std::string target = TempDir() + "/target";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    struct Case {
        const char* name;
        const char* made;  // a real folder made first, below `shared`; null: none
        const char* link;  // the missing folder swapped for a link to `target`
    } cases[] = {
        {"the first missing folder", nullptr, "/a"},
        {"a folder below one just made", "/a", "/a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code failed;
        std::filesystem::remove_all(shared + "/a", failed);
        const std::string root = shared + "/a/b/c/registry";
        ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
        bool swapped = false;
        RegistryRootHold::SetBetweenLookAndMake([&](const std::string& named) {
            swapped = named == root && (!c.made || ::mkdir((shared + c.made).c_str(), 0700) == 0) &&
                      ::symlink(target.c_str(), (shared + c.link).c_str()) == 0;
        });
        EXPECT_FALSE(SetRegString("~OracleAgent", "sValue", "v"));
        RegistryRootHold::SetBetweenLookAndMake(nullptr);
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(std::filesystem::is_empty(target)) << "a folder was made through the link";
        EXPECT_TRUE(Sim().HasLog("ORA_REGISTRY_ROOT: ")) << "the refusal names the setting";
        Sim().Reset();
    }
    // Without a link, the root and the folders on its way are made, the
    // owner's alone.
    std::error_code failed;
    std::filesystem::remove_all(shared + "/a", failed);
    ASSERT_TRUE(SetRegString("~OracleAgent", "sValue", "v"));
    for (const char* made : {"/a", "/a/b", "/a/b/c", "/a/b/c/registry"}) {
        struct stat st;
        ASSERT_EQ(::lstat((shared + made).c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
}

// A root, or a view's folder below it, whose making is refused part way (a
// name longer than a folder takes) leaves no folder made on its way: the
// write fails and the tree is as it was.
TEST_F(RegistryTest, AFolderRefusedPartWayLeavesNoneMadeOnItsWay)
{
    const std::string tooLong(NAME_MAX + 1, 'n');
    const std::string base = TempDir() + "/refusedRoot";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ::setenv("ORA_REGISTRY_ROOT", (base + "/a/b/" + tooLong + "/registry").c_str(), 1);
    EXPECT_FALSE(SetRegString("~OracleAgent", "sValue", "v"));
    EXPECT_TRUE(std::filesystem::is_empty(base)) << "a folder made on the way to the root is left";

    ::setenv("ORA_REGISTRY_ROOT", RegistryRoot().c_str(), 1);
    ASSERT_TRUE(SetRegString("~OracleAgent", "sHere", "1"));
    std::vector<std::string> before = FilesInRoot();
    std::sort(before.begin(), before.end());
    RegistryView instance;
    const std::string longInstance(NAME_MAX + 1, 'i');
    instance.instance = longInstance.c_str();
    EXPECT_FALSE(RegistryStore::Write("OracleAgent", "sValue", "v", instance));
    std::vector<std::string> after = FilesInRoot();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the instances' folder made on the way is left";
}

// Two writes to a new root side by side, each in a process of its own, round
// after round: one to a valid instance's view, one to an instance whose
// folder's name is too long. The refused one takes back the instances' folder
// it made, which the valid one may have found and be about to make its
// instance's folder in; the valid write still lands, every round, and the
// refused one leaves nothing of its own.
TEST_F(RegistryTest, AViewRefusedBesideAnotherLeavesTheOtherItsFolder)
{
    // Enough rounds for the two to meet in the take-back's few calls many
    // times over, on a loaded machine too.
    const int rounds = 300;
    const std::string base = TempDir() + "/besideRoots";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    for (int round = 0; round < rounds; ++round)
        ASSERT_EQ(::mkdir((base + "/" + std::to_string(round)).c_str(), 0700), 0);
    const std::string longInstance(NAME_MAX + 1, 'i');
    // Where each round's two writes start: neither goes on until both came.
    std::atomic<int>* const arrived = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(arrived, MAP_FAILED);
    new (arrived) std::atomic<int>(0);
    const auto writer = [&](const char* instance, bool valid) {
        return [&, instance, valid](ChildChannel& out) {
            RegistryView view;
            view.instance = instance;
            std::string wrong;
            for (int round = 0; round < rounds; ++round) {
                ::setenv("ORA_REGISTRY_ROOT", (base + "/" + std::to_string(round)).c_str(), 1);
                const int both = 2 * (round + 1);
                arrived->fetch_add(1);
                if (!PollUntil([&] { return arrived->load() >= both; }, c_testWaitLimit)) {
                    out.Say("the other write never came to round " + std::to_string(round));
                    return 2;
                }
                if (RegistryStore::Write("OracleAgent", "sValue", "v", view) != valid)
                    wrong += "round " + std::to_string(round) + (valid ? ": not written\n" : ": written\n");
            }
            out.Say(wrong);
            return wrong.empty() ? 0 : 1;
        };
    };
    const std::vector<ChildResult> results =
        RunInChildren({writer("Instance001", true), writer(longInstance.c_str(), false)});
    ::munmap(arrived, sizeof(std::atomic<int>));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Succeeded()) << "the valid write failed:\n" << results[0].output;
    EXPECT_TRUE(results[1].Succeeded()) << "the refused write went otherwise:\n" << results[1].output;
    int unlike = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> instances;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(base + "/" + std::to_string(round) + "/.instance", error))
            instances.push_back(entry.path().filename().string());
        if (instances != std::vector<std::string>{"Instance001"} && ++unlike == 1)
            ADD_FAILURE() << "round " << round << " left otherwise than the valid instance's folder alone";
    }
    EXPECT_EQ(unlike, 0) << "rounds that left otherwise than expected";
}

// The registry's folders and files get their modes whatever the umask: a
// user whose umask takes the owner's write bit still writes a second value
// after the first, puts the first back, and the next run reads them all.
// Run as root, the children run as an unprivileged user, whom modes bind.
TEST_F(RegistryTest, StrictUmaskLeavesTheRegistryUsable)
{
    if (TestOracleUser::Privileged()) {
        ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
    }
    RegistryView server;
    server.serverView = true;
    RegistryView instance;
    instance.instance = "Instance001";
    const RegistryView views[] = {RegistryView(), server, instance};
    // Runs `body` in a child as that user, with `mask`.
    auto runAsUser = [](mode_t mask, const std::function<bool()>& body) {
        return RunInChild([&](ChildChannel& channel) {
            const gid_t gid = TestOracleUser::Gid();
            const uid_t uid = TestOracleUser::Uid();
            if (TestOracleUser::Privileged() &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)) {
                channel.Say("cannot become the unprivileged user");
                return 2;
            }
            ::umask(mask);
            return body() ? 0 : 1;
        });
    };
    const mode_t umasks[] = {0277, 0077};
    int n = 0;
    for (const mode_t mask : umasks) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const std::string home = TempDir() + "/home" + std::to_string(++n);
        ASSERT_TRUE(TestOracleUser::MakeFolder(home, 0700));
        const std::string root = home + "/registry";
        ::setenv("ORA_REGISTRY_ROOT", root.c_str(), 1);
        const ChildResult written = runAsUser(mask, [&] {
            bool ok = true;
            for (const RegistryView& view : views) {
                // Two values, the first put back as it was, the second taken away.
                ok = RegistryStore::Write("Base", "sFirst", "1", view) && ok;
                ok = RegistryStore::Write("Base", "sSecond", "2", view) && ok;
                ok = RegistryStore::Write("Base", "sFirst", "0", view) && ok;
                ok = RegistryStore::Delete("Base", "sSecond", view) && ok;
            }
            return ok;
        });
        EXPECT_TRUE(written.Succeeded()) << written.output;
        const ChildResult nextRun = runAsUser(mask, [&] {
            bool ok = true;
            for (const RegistryView& view : views) {
                std::string read;
                ok = RegistryStore::Read("Base", "sFirst", read, view) && read == "0" && ok;
                ok = !RegistryStore::Read("Base", "sSecond", read, view) && ok;
                ok = RegistryStore::Write("Base", "sThird", "3", view) && ok;
            }
            return ok;
        });
        EXPECT_TRUE(nextRun.Succeeded()) << nextRun.output;
        for (const char* below : {"", "/.server", "/.instance", "/.instance/Instance001"}) {
            struct stat st;
            const std::string folder = root + below;
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
            if (std::string(below) == "/.instance")
                continue;
            for (const char* file : {"/Base", "/.lock"}) {
                ASSERT_EQ(::lstat((folder + file).c_str(), &st), 0) << folder << file;
                EXPECT_EQ(st.st_mode & 07777, 0600u) << folder << file;
            }
        }
    }
}

// The root is found once: a folder on the way to it that is swapped after
// the first read redirects neither reads nor writes, whether a real folder
// or a link takes its place. A root that is removed is found anew.
TEST_F(RegistryTest, FolderSwappedOnTheWayIsNotFollowed)
{
    // A registry at `way`/registry whose section holds sValue=planted.
    auto plant = [](const std::string& way) {
        ::mkdir(way.c_str(), 0700);
        if (::mkdir((way + "/registry").c_str(), 0700) != 0)
            return false;
        std::ofstream(way + "/registry/OracleAgent") << "sValue=planted\n";
        return ::chmod((way + "/registry/OracleAgent").c_str(), 0600) == 0;
    };
    struct Case {
        const char* name;
        std::function<bool(const std::string& way)> swap;
        bool followed;  // the registry now at the root's path is used
    } cases[] = {
        {"a folder on the way renamed and another put in its place",
         [&](const std::string& way) { return ::rename(way.c_str(), (way + ".moved").c_str()) == 0 && plant(way); },
         false},
        {"a folder on the way renamed and a link put in its place",
         [&](const std::string& way) {
             return ::rename(way.c_str(), (way + ".moved").c_str()) == 0 && plant(way + ".other") &&
                    ::symlink((way + ".other").c_str(), way.c_str()) == 0;
         },
         false},
        {"the root removed and made anew",
         [&](const std::string& way) {
             std::error_code failed;
             std::filesystem::remove_all(way + "/registry", failed);
             return !failed && plant(way);
         },
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string way = TempDir() + "/way" + std::to_string(++n);
        ASSERT_EQ(::mkdir(way.c_str(), 0700), 0);
        ::setenv("ORA_REGISTRY_ROOT", (way + "/registry").c_str(), 1);
        ASSERT_TRUE(SetRegString("~OracleAgent", "sValue", "held"));
        std::string read;
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        ASSERT_TRUE(c.swap(way));

        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        EXPECT_EQ(read, c.followed ? "planted" : "held");
        ASSERT_TRUE(SetRegString("~OracleAgent", "sWritten", "w"));
        std::ifstream in(way + "/registry/OracleAgent");
        const std::string atThePath((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(atThePath.find("sWritten=w") != std::string::npos, c.followed) << atThePath;
    }
}

// A forked child that closed the registry's descriptors and gave their
// numbers to files of its own still reads and writes the registry, and the
// registry closes none of the child's files: also when the child's file is a
// folder on the registry's own file system, whose device alone is the root's.
TEST_F(RegistryTest, ChildThatReusedTheRegistryDescriptorsKeepsItsFiles)
{
    const std::string decoy = TempDir() + "/decoy";
    ASSERT_EQ(::mkdir(decoy.c_str(), 0700), 0);
    {
        std::ofstream(decoy + "/OracleAgent") << "sValue=decoy\n";
    }
    struct Case {
        const char* name;
        std::string file;  // what the child opens in the registry's descriptors' place
    } cases[] = {
        {"a device", "/dev/null"},
        {"a folder on the registry's file system", decoy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetRegString("~OracleAgent", "sValue", "parent"));
        std::string read;
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        const std::string root = std::filesystem::canonical(RegistryRoot()).string();
        const ChildResult result = RunInChild([&](ChildChannel& channel) {
            std::vector<int> taken;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                std::error_code failed;
                const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
                if (!failed && (target == root || target.rfind(root + "/", 0) == 0))
                    taken.push_back(std::stoi(entry.path().filename().string()));
            }
            const int own = ::open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat ownFile;
            if (taken.empty() || own < 0 || ::fstat(own, &ownFile) != 0) {
                channel.Say("no registry descriptor to take");
                return 1;
            }
            for (const int fd : taken)
                ::dup2(own, fd);
            std::string value;
            bool ok = RegistryStore::Read("OracleAgent", "sValue", value) && value == "parent";
            ok = SetRegString("~OracleAgent", "sValue", "child") && ok;
            ok = RegistryStore::Read("OracleAgent", "sValue", value) && value == "child" && ok;
            for (const int fd : taken) {
                struct stat st;
                if (::fstat(fd, &st) != 0 || st.st_dev != ownFile.st_dev || st.st_ino != ownFile.st_ino) {
                    channel.Say("descriptor " + std::to_string(fd) + " of the child was closed\n");
                    ok = false;
                }
            }
            return ok ? 0 : 1;
        });
        EXPECT_TRUE(result.Succeeded()) << result.output;
        ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sValue", read));
        EXPECT_EQ(read, "child");
        std::ifstream in(decoy + "/OracleAgent");
        const std::string inDecoy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(inDecoy, "sValue=decoy\n");
    }
}

// A child forked while another thread of the parent holds the lock of a
// write, and that runs no program, takes the lock for its own write, and the
// parent's next write does not wait for the child either: the lock is given
// back before its file is closed, not left to a file the child shares.
TEST_F(RegistryTest, ChildForkedDuringAWriteLeavesTheLockFree)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sBefore", "0"));
    std::mutex mutex;
    std::condition_variable forkedSignal;
    bool locked = false;
    bool forked = false;
    RegistryStore::SetWhileLocked([&] {
        std::unique_lock<std::mutex> lock(mutex);
        locked = true;
        forkedSignal.wait(lock, [&] { return forked; });
    });
    std::thread writer([] { SetRegString("~OracleAgent", "sWriter", "1"); });
    const bool writerLocked = WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return locked;
        },
        c_testWaitLimit, "the writer thread holding the lock");
    ChildProcess child(
        [](ChildChannel&) {
            RegistryStore::SetWhileLocked(nullptr);
            return SetRegString("~OracleAgent", "sChild", "1") ? 0 : 1;
        },
        c_testWaitLimit);
    {
        std::lock_guard<std::mutex> lock(mutex);
        forked = true;
    }
    forkedSignal.notify_all();
    writer.join();
    RegistryStore::SetWhileLocked(nullptr);
    ASSERT_TRUE(writerLocked);

    std::atomic<bool> written{false};
    std::thread next([&] { written = SetRegString("~OracleAgent", "sNext", "1"); });
    EXPECT_TRUE(WaitUntil([&] { return written.load(); }, c_testWaitLimit, "the parent's next write"));
    const ChildResult result = child.Wait();
    next.join();
    EXPECT_TRUE(result.Succeeded()) << (result.timedOut ? "the child's write waited for a lock nobody gave back" : "");
    for (const char* name : {"sWriter", "sChild", "sNext"})
        EXPECT_EQ(GetRegInt("OracleAgent", name, -1), 1) << name;
}

// The stored form of a value can be up to three times its length: a write
// whose section file would pass the size a read accepts is refused, and the
// section keeps its values.
TEST_F(RegistryTest, WriteThatWouldMakeTheSectionUnreadableIsRefused)
{
    ASSERT_TRUE(SetRegString("~OracleAgent", "sKeep", "k"));
    const std::string escapesBeyond(RegistryStore::c_maxSectionBytes / 3 + 1, '%');
    EXPECT_FALSE(SetRegString("~OracleAgent", "sHuge", escapesBeyond));
    std::string read;
    ASSERT_TRUE(RegistryStore::Read("OracleAgent", "sKeep", read));
    EXPECT_EQ(read, "k");
    EXPECT_FALSE(RegistryStore::Read("OracleAgent", "sHuge", read));
    EXPECT_TRUE(SetRegString("~OracleAgent", "sAfter", "a"));
}

TEST_F(RegistryTest, SectionNamesStayInsideTheRoot)
{
    const char* names[] = {"../escape", "a/b", ".server", "/abs"};
    for (const char* name : names) {
        const std::string path = RegistryStore::SectionPath(name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_EQ(path.rfind(RegistryRoot() + "/", 0), 0u) << path;
        EXPECT_EQ(path.find('/', RegistryRoot().size() + 1), std::string::npos) << path;
        EXPECT_NE(path, RegistryRoot() + "/.server") << path;
    }
    EXPECT_TRUE(RegistryStore::SectionPath("~").empty());
}

TEST_F(RegistryTest, EveryApplicationTypeHasASection)
{
    struct Case {
        uint32_t appType;
        const char* section;
    } cases[] = {{KY_APPTYPE_ORACLE, "OracleAgent"},
                 {2, "OracleAgent"},
                 {23, "OracleAgent"},
                 {KY_APPTYPE_SAP_ORACLE, "SAPOracleAgent"},
                 {KY_APPTYPE_ORACLE_RAC, "OracleRacAgent"},
                 {KY_APPTYPE_MYSQL, "MySqlAgent"},
                 {KY_APPTYPE_DOCUMENTUM, "DctmAgent"},
                 {KY_APPTYPE_SAP_HANA, "SAPHanaAgent"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSectionName(c.appType), c.section) << c.appType;
}

}  // namespace
