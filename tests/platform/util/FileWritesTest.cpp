#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/WholeFileWrite.h"
#include "index/DBLogBackupData.h"
#include "registry/standin/RegistryStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OpenPause.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/SimFixture.h"
#include "util/CXqFile.h"
#include "util/standin/StandinSettings.h"

namespace {

// The file the writers replace, and the value the registry keeps it under.
const char* const c_replacedName = "Replaced_1";
const char* const c_replacedValueName = "v";
const char* const c_oldContent = "old";
const char* const c_newContent = "new";
// A write larger than either failure lets through; the old file fits both.
const size_t c_partWayBytes = 1 << 20;
const rlim_t c_partWayFileSize = 64 * 1024;
const size_t c_partWayDeviceBytes = 256 * 1024;
// What the forced temporary names are made of.
const unsigned char c_forcedNameByte = 0x5a;
// A child's answer when the host cannot fail a write this way.
const int c_hostCannotFail = 77;

// How many of the temporary names to come are the forced one.
std::atomic<int> g_forcedTempNames{0};

bool ForcedOrSystemBytes(unsigned char* bytes, size_t count)
{
    int left = g_forcedTempNames.load();
    while (left > 0 && !g_forcedTempNames.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        std::memset(bytes, c_forcedNameByte, count);
        return true;
    }
    return ::getrandom(bytes, count, 0) == static_cast<ssize_t>(count);
}

// The writers take their temporary names from ForcedOrSystemBytes while it lives.
class ForcedTempNames {
public:
    ForcedTempNames() : m_saved(WholeFileWrite::SetRandomBytes(&ForcedOrSystemBytes)) {}
    ~ForcedTempNames()
    {
        WholeFileWrite::SetRandomBytes(m_saved);
        g_forcedTempNames = 0;
    }
    ForcedTempNames(const ForcedTempNames&) = delete;
    ForcedTempNames& operator=(const ForcedTempNames&) = delete;

    // The name the next `count` temporary files are tried under.
    static std::string Next(int count)
    {
        g_forcedTempNames = 1;
        std::string name;
        WholeFileWrite::NextTempName(std::string(), name);
        g_forcedTempNames = count;
        return name;
    }

private:
    WholeFileWrite::RandomBytes m_saved;
};

std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Listed(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += " [" + name + "]";
    return text;
}

std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Where a writer writes when the folder it opened, open to everybody, is
// swapped for one of this user's before the writer judged it.
enum SwappedFolderWrite {
    // It judges its folder at each call: the one it opened is refused, the
    // one the name then leads to is taken.
    eInTheFolderAtTheName,
    // It holds the folder it opened and judged: refused, written nowhere.
    eNowhere,
    // It takes its target's folder as it is, and writes in the one it opened.
    eInTheFolderOpened,
};

// One of the stand-ins that replace a file whole, as a test drives it.
struct WholeFileWriter {
    const char* what;
    // Readies a write of `content` as the file `name` in `folder` (the copy's
    // source is written now, before a failure is armed); the write answers
    // whether the writer says it wrote, with its error text.
    std::function<std::function<bool(std::string& error)>(const std::string& folder, const std::string& name,
                                                          const std::string& content)>
        prepare;
    // What the file holds once `content` is written.
    std::function<std::string(const std::string& content)> stored;
    SwappedFolderWrite swapped;
};

class FileWritesTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_sources = TempDir() + "/sources";
        ASSERT_EQ(::mkdir(m_sources.c_str(), 0700), 0);
    }

    std::vector<WholeFileWriter> Writers()
    {
        return {
            {"the registry",
             [](const std::string& folder, const std::string& name, const std::string& content) {
                 return [folder, name, content](std::string&) {
                     ::setenv(StandinSettings::c_registryRoot, folder.c_str(), 1);
                     return RegistryStore::Write(name, c_replacedValueName, content);
                 };
             },
             [](const std::string& content) { return std::string(c_replacedValueName) + "=" + content + "\n"; },
             eInTheFolderAtTheName},
            {"the log-backup metadata writer",
             [](const std::string& folder, const std::string& name, const std::string& content) {
                 return [folder, name, content](std::string& error) {
                     DBLogBackupDataWriter writer(folder);
                     error = writer.writeMetadata(content, name).AsString();
                     return error.empty();
                 };
             },
             [](const std::string& content) { return content; }, eNowhere},
            {"the file copy",
             [this](const std::string& folder, const std::string& name, const std::string& content) {
                 const std::string source = m_sources + "/" + std::to_string(++m_sourceCount);
                 std::ofstream(source, std::ios::binary) << content;
                 return [source, folder, name](std::string& error) {
                     error = CXqFile::Copy(source, folder + "/" + name).AsString();
                     return error.empty();
                 };
             },
             [](const std::string& content) { return content; }, eInTheFolderOpened},
        };
    }

    static bool Write(const WholeFileWriter& writer, const std::string& folder, const std::string& name,
                      const std::string& content, std::string& error)
    {
        return writer.prepare(folder, name, content)(error);
    }

    // A fresh owner-only folder of the test's.
    std::string NewFolder()
    {
        const std::string folder = TempDir() + "/folder" + std::to_string(++m_folderCount);
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        return folder;
    }

    // Each writer replaces its file with a write larger than `arm` lets
    // through (in a child, with `setUp` run before the old file is written):
    // the writer fails, the old file stays whole, and nothing is left beside it.
    void ExpectAWriteStoppedPartWayChangesNothing(
        const std::function<bool(const std::string& folder, std::string& why)>& setUp, const std::function<void()>& arm)
    {
        for (const WholeFileWriter& writer : Writers()) {
            SCOPED_TRACE(writer.what);
            const std::string folder = NewFolder();
            const ChildResult result = RunInChild([&](ChildChannel& out) {
                std::string why;
                if (!setUp(folder, why)) {
                    out.Say(why);
                    return c_hostCannotFail;
                }
                std::string error;
                if (!Write(writer, folder, c_replacedName, c_oldContent, error)) {
                    out.Say("the old file was not written: " + error);
                    return 1;
                }
                const std::string path = folder + "/" + c_replacedName;
                const std::set<std::string> before = EntriesOf(folder);
                const std::string old = BytesOf(path);
                const auto write = writer.prepare(folder, c_replacedName, std::string(c_partWayBytes, 'n'));
                arm();
                if (write(error)) {
                    out.Say("a write stopped part way was reported written");
                    return 1;
                }
                if (BytesOf(path) != old) {
                    out.Say("the old file now holds " + std::to_string(BytesOf(path).size()) + " bytes");
                    return 1;
                }
                if (EntriesOf(folder) != before) {
                    out.Say("the folder held" + Listed(before) + ", now" + Listed(EntriesOf(folder)));
                    return 1;
                }
                return 0;
            });
            if (result.exited && result.exitCode == c_hostCannotFail)
                GTEST_SKIP() << result.output;
            EXPECT_TRUE(result.Succeeded()) << result.output;
        }
    }

    std::string m_sources;
    int m_sourceCount = 0;
    int m_folderCount = 0;
};

TEST_F(FileWritesTest, AWriteStoppedByTheFileSizeLimitChangesNothing)
{
    ExpectAWriteStoppedPartWayChangesNothing([](const std::string&, std::string&) { return true; },
                                             [] {
                                                 // The write then fails with EFBIG instead of ending the process.
                                                 ::signal(SIGXFSZ, SIG_IGN);
                                                 const rlimit limit{c_partWayFileSize, c_partWayFileSize};
                                                 ::setrlimit(RLIMIT_FSIZE, &limit);
                                             });
}

TEST_F(FileWritesTest, AWriteThatFillsTheDeviceChangesNothing)
{
    ExpectAWriteStoppedPartWayChangesNothing(
        [](const std::string& folder, std::string& why) {
            return PrivateMounts::MountSmallDevice(folder, c_partWayDeviceBytes, why);
        },
        [] {});
}

// Whatever somebody put at the name a writer's temporary file is about to
// take is passed over and left as it was, and so is what it leads to; with
// every name taken, the writer fails and changes nothing.
TEST_F(FileWritesTest, WhatSitsAtTheTemporaryNameIsPassedOver)
{
    const std::string victim = TempDir() + "/victim";
    struct Planted {
        const char* what;
        std::function<int(const std::string& at)> plant;  // 0, else errno
        int namesTaken;                                   // the temporary names to come that are this one
    };
    const Planted planted[] = {
        {"a link to another file", [&](const std::string& at) { return ::symlink(victim.c_str(), at.c_str()); }, 1},
        {"another name of another file", [&](const std::string& at) { return ::link(victim.c_str(), at.c_str()); }, 1},
        {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0700); }, 1},
        {"a link, at every name the writer tries",
         [&](const std::string& at) { return ::symlink(victim.c_str(), at.c_str()); }, INT_MAX},
    };
    const ForcedTempNames forced;
    for (const Planted& p : planted) {
        for (const WholeFileWriter& writer : Writers()) {
            SCOPED_TRACE(std::string(writer.what) + ", " + p.what);
            std::ofstream(victim, std::ios::trunc) << "victim";
            const std::string folder = NewFolder();
            const std::string path = folder + "/" + c_replacedName;
            std::string error;
            ASSERT_TRUE(Write(writer, folder, c_replacedName, c_oldContent, error)) << error;
            const std::string name = ForcedTempNames::Next(p.namesTaken);
            ASSERT_EQ(p.plant(folder + "/" + name), 0) << std::strerror(errno);
            const std::set<std::string> before = EntriesOf(folder);
            struct stat plantedBefore {};
            ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &plantedBefore), 0);

            const bool written = Write(writer, folder, c_replacedName, c_newContent, error);
            const bool everyName = p.namesTaken == INT_MAX;
            EXPECT_EQ(written, !everyName) << error;
            EXPECT_EQ(BytesOf(path), writer.stored(everyName ? c_oldContent : c_newContent));
            EXPECT_EQ(BytesOf(victim), "victim");
            EXPECT_EQ(EntriesOf(folder), before)
                << "the folder held" << Listed(before) << ", now" << Listed(EntriesOf(folder));
            struct stat plantedAfter {};
            EXPECT_EQ(::lstat((folder + "/" + name).c_str(), &plantedAfter), 0) << "what was planted is gone";
            EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino);
            EXPECT_EQ(plantedAfter.st_mode, plantedBefore.st_mode);
            struct stat file {};
            EXPECT_EQ(::lstat(path.c_str(), &file), 0);
            EXPECT_TRUE(S_ISREG(file.st_mode));
            EXPECT_EQ(file.st_nlink, 1u);
            EXPECT_EQ(file.st_mode & 077, 0u) << "for its owner only";
            g_forcedTempNames = 0;
        }
    }
}

// The folder a writer opens, one open to everybody that holds the file as
// the writer would write it, is swapped for a folder of this user's that
// nobody else may enter before the writer has judged it (its first open held
// until the swap is made): what it opened is judged, not what the name
// reaches now; nothing is read from it or written in it. The copy, which
// takes its target's folder as it is, writes only in the one it opened.
TEST_F(FileWritesTest, AFolderSwappedAfterItsOpenIsNotTakenForTheOneOpened)
{
    for (const WholeFileWriter& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        const std::string folder = NewFolder();
        const std::string opened = folder + ".opened";
        const std::string planted = opened + "/" + c_replacedName;
        std::ofstream(folder + "/" + c_replacedName, std::ios::binary) << writer.stored(c_newContent);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        struct stat plantedBefore {};
        ASSERT_EQ(::stat((folder + "/" + c_replacedName).c_str(), &plantedBefore), 0);
        std::string error;
        bool written = false;
        {
            OpenPause pause(folder, [&] {
                if (::rename(folder.c_str(), opened.c_str()) == 0)
                    ::mkdir(folder.c_str(), 0700);
            });
            std::string why;
            if (!pause.Ready(why))
                GTEST_SKIP() << why;
            written = Write(writer, folder, c_replacedName, c_newContent, error);
            EXPECT_TRUE(pause.Paused()) << "the writer opened nothing in the folder";
        }
        const std::set<std::string> none;
        const std::set<std::string> replaced{c_replacedName};
        struct stat plantedAfter {};
        EXPECT_EQ(::stat(planted.c_str(), &plantedAfter), 0);
        EXPECT_EQ(EntriesOf(opened), replaced);
        switch (writer.swapped) {
        case eInTheFolderAtTheName:
            EXPECT_TRUE(written) << error;
            EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino) << "written in a folder open to everybody";
            EXPECT_EQ(BytesOf(folder + "/" + c_replacedName), writer.stored(c_newContent))
                << "taken as written from a folder open to everybody";
            break;
        case eNowhere:
            EXPECT_FALSE(written);
            EXPECT_NE(error.find("folder " + folder + " is open to others (mode 0777)"), std::string::npos) << error;
            EXPECT_EQ(plantedAfter.st_ino, plantedBefore.st_ino) << "written in a folder open to everybody";
            EXPECT_EQ(EntriesOf(folder), none) << "written in a folder it did not judge";
            break;
        case eInTheFolderOpened:
            EXPECT_TRUE(written) << error;
            EXPECT_NE(plantedAfter.st_ino, plantedBefore.st_ino) << "not written in the folder opened";
            EXPECT_EQ(BytesOf(planted), writer.stored(c_newContent));
            EXPECT_EQ(EntriesOf(folder), none) << "written where the name leads now";
            break;
        }
    }
}

// A file is written for its owner alone, and its owner may read it back and
// replace it whatever the umask took from the mode it was created with: one
// left without its owner's bits would refuse every later read.
TEST_F(FileWritesTest, EachFileGetsItsModeWhateverTheUmask)
{
    const mode_t c_ownerReadWrite = 0600;
    const struct {
        mode_t mask;
        const char* what;
    } umasks[] = {{0277, "umask 0277"}, {0777, "umask 0777"}};
    for (const auto& umask : umasks) {
        for (const WholeFileWriter& writer : Writers()) {
            SCOPED_TRACE(std::string(writer.what) + ", " + umask.what);
            const std::string folder = NewFolder();
            const std::string path = folder + "/" + c_replacedName;
            std::string error;
            bool written = false;
            for (const char* content : {c_oldContent, c_newContent}) {
                const auto write = writer.prepare(folder, c_replacedName, content);
                const mode_t before = ::umask(umask.mask);
                written = write(error);
                ::umask(before);
                ASSERT_TRUE(written) << error;
            }
            struct stat file {};
            ASSERT_EQ(::lstat(path.c_str(), &file), 0);
            EXPECT_EQ(file.st_mode & 07777, c_ownerReadWrite);
            EXPECT_EQ(BytesOf(path), writer.stored(c_newContent));
        }
    }
}

// The temporary file's name is the writers' own, whatever the name of the
// file it replaces: a file may have the longest name a folder takes.
TEST_F(FileWritesTest, AFileOfTheLongestNameIsReplaced)
{
    for (const size_t length : {size_t{239}, size_t{NAME_MAX}}) {
        const std::string name(length, 'n');
        for (const WholeFileWriter& writer : Writers()) {
            SCOPED_TRACE(std::string(writer.what) + ", a name of " + std::to_string(length) + " bytes");
            const std::string folder = NewFolder();
            std::string error;
            EXPECT_TRUE(Write(writer, folder, name, c_oldContent, error)) << error;
            const std::set<std::string> before = EntriesOf(folder);
            EXPECT_TRUE(Write(writer, folder, name, c_newContent, error)) << error;
            EXPECT_EQ(BytesOf(folder + "/" + name), writer.stored(c_newContent));
            EXPECT_EQ(EntriesOf(folder), before);
            EXPECT_EQ(before.count(name), 1u);
        }
    }
}

}  // namespace
