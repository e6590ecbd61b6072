#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/FileDescriptor.h"
#include "host/files/WholeFileWrite.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"

namespace {

// The file a write replaces, what it held and what it is to hold.
const char* const c_wholeName = "whole";
const char* const c_wholeOld = "old";
const char* const c_wholeNew = "new";
const char* const c_plantedContent = "planted";
// What the planted temporary names are made of.
const unsigned char c_plantedNameByte = 0xa5;
// A write larger than the file-size limit lets through; the old file fits.
const size_t c_stoppedWriteBytes = 1 << 20;
const rlim_t c_stoppedFileSize = 64 * 1024;
const int c_noRandomBytesFailure = -1;
// The random bytes a temporary name is made of: 64 bits, which nobody guesses
// before a write takes the name.
const size_t c_randomNameBytes = 8;

// How many of the temporary names to come are the planted one.
int g_plantedNames = 0;
// The error the random bytes cannot be had with; c_noRandomBytesFailure: they are had.
int g_randomBytesError = c_noRandomBytesFailure;

bool PlantedOrRefusedBytes(unsigned char* bytes, size_t count)
{
    if (g_randomBytesError != c_noRandomBytesFailure) {
        errno = g_randomBytesError;
        return false;
    }
    if (g_plantedNames > 0) {
        --g_plantedNames;
        std::memset(bytes, c_plantedNameByte, count);
        return true;
    }
    return ::getrandom(bytes, count, 0) == static_cast<ssize_t>(count);
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string WholeContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The process's umask while it lives.
class WriteUmask {
public:
    explicit WriteUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~WriteUmask() { ::umask(m_saved); }
    WriteUmask(const WriteUmask&) = delete;
    WriteUmask& operator=(const WriteUmask&) = delete;

private:
    mode_t m_saved;
};

// Each case's own folder, holding the old file, and the random bytes the
// writes take their temporary names from.
class WholeFileWriteTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_savedBytes = WholeFileWrite::SetRandomBytes(&PlantedOrRefusedBytes);
    }
    void TearDown() override
    {
        WholeFileWrite::SetRandomBytes(m_savedBytes);
        g_plantedNames = 0;
        g_randomBytesError = c_noRandomBytesFailure;
        SimFixture::TearDown();
    }

    // A fresh folder holding the old file, held open with `flags`.
    FileDescriptor NewFolder(int flags = O_RDONLY)
    {
        m_folder = TempDir() + "/whole" + std::to_string(++m_folders);
        EXPECT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
        std::ofstream(File(), std::ios::binary) << c_wholeOld;
        EXPECT_EQ(::chmod(File().c_str(), 0600), 0);
        return FileDescriptor(::open(m_folder.c_str(), flags | O_DIRECTORY | O_CLOEXEC));
    }
    std::string File() const { return m_folder + "/" + c_wholeName; }
    // The temporary name the next `count` writes try first.
    static std::string PlantedName(int count)
    {
        g_plantedNames = 1;
        std::string name;
        EXPECT_TRUE(WholeFileWrite::NextTempName(std::string(), name));
        g_plantedNames = count;
        return name;
    }

    std::string m_folder;
    int m_folders = 0;
    WholeFileWrite::RandomBytes m_savedBytes = nullptr;
};

// The file gets exactly the mode asked for whatever the umask took from the
// one it was created with, in a folder held to be read or only to be walked,
// and the file a caller keeps is the one written.
TEST_F(WholeFileWriteTest, TheFileGetsItsModeWhateverTheUmask)
{
    const mode_t asked = 0640;
    const struct {
        mode_t umask;
        int folderFlags;
        const char* what;
    } cases[] = {
        {0, O_RDONLY, "umask 0"},
        {0277, O_RDONLY, "umask 0277"},
        {0777, O_RDONLY, "umask 0777"},
        {0277, O_PATH, "umask 0277, a folder held only to be walked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDescriptor folder = NewFolder(c.folderFlags);
        ASSERT_TRUE(folder.IsOpen());
        FileDescriptor kept;
        bool written = false;
        {
            const WriteUmask umask(c.umask);
            WholeFileWrite write;
            written = write.Begin(folder.Get(), asked) && write.Write(c_wholeNew) && write.Commit(c_wholeName, &kept);
            EXPECT_EQ(write.FailedStep(), WholeFileWrite::eNone) << std::strerror(write.ErrorNumber());
        }
        ASSERT_TRUE(written);
        struct stat file {};
        struct stat held {};
        ASSERT_EQ(::lstat(File().c_str(), &file), 0);
        EXPECT_EQ(file.st_mode, S_IFREG | asked);
        EXPECT_EQ(WholeContent(File()), c_wholeNew);
        EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{c_wholeName});
        ASSERT_TRUE(kept.IsOpen());
        ASSERT_EQ(::fstat(kept.Get(), &held), 0);
        EXPECT_EQ(held.st_ino, file.st_ino);
    }
}

// A file at the name a write is about to take is passed over for another
// name, and neither written into nor removed; with a file at every name it
// tries, the write fails before anything is written and changes nothing.
TEST_F(WholeFileWriteTest, AFileAtTheTemporaryNameIsNeitherWrittenNorRemoved)
{
    const struct {
        const char* what;
        int namesTaken;  // the temporary names to come that are the planted one
    } cases[] = {
        {"a file at the first name tried", 1},
        {"a file at every name tried", INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDescriptor folder = NewFolder();
        ASSERT_TRUE(folder.IsOpen());
        const std::string planted = PlantedName(c.namesTaken);
        const std::string plantedPath = m_folder + "/" + planted;
        std::ofstream(plantedPath, std::ios::binary) << c_plantedContent;
        struct stat before {};
        ASSERT_EQ(::lstat(plantedPath.c_str(), &before), 0);
        const bool everyName = c.namesTaken == INT_MAX;
        {
            WholeFileWrite write;
            errno = 0;
            const bool begun = write.Begin(folder.Get(), 0600);
            EXPECT_EQ(begun, !everyName);
            if (everyName) {
                EXPECT_EQ(errno, EEXIST);
                EXPECT_EQ(write.FailedStep(), WholeFileWrite::eCreate);
                EXPECT_EQ(write.ErrorNumber(), EEXIST);
                EXPECT_EQ(write.TempName(), planted);
            } else {
                EXPECT_NE(write.TempName(), planted);
            }
            // A caller that goes on regardless commits nothing of what is planted.
            EXPECT_EQ(write.Write(c_wholeNew) && write.Commit(c_wholeName), !everyName);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(plantedPath.c_str(), &after), 0) << "what was planted is gone";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(WholeContent(plantedPath), c_plantedContent);
        EXPECT_EQ(WholeContent(File()), everyName ? c_wholeOld : c_wholeNew);
        EXPECT_EQ(NamesIn(m_folder), (std::set<std::string>{c_wholeName, planted}));
        g_plantedNames = 0;
    }
}

// A temporary name anybody could guess is none: without random bytes no name
// is made and the write is refused with the source's error (EAGAIN where it
// gives none), the old file whole and nothing beside it.
TEST_F(WholeFileWriteTest, RandomBytesThatCannotBeHadRefuseTheWrite)
{
    const struct {
        const char* what;
        int sourceError;
        int error;
    } cases[] = {
        {"a source that says nothing", 0, EAGAIN},
        {"a source that says why", ENOSYS, ENOSYS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDescriptor folder = NewFolder();
        ASSERT_TRUE(folder.IsOpen());
        g_randomBytesError = c.sourceError;
        std::string name = "preset";
        errno = 0;
        EXPECT_FALSE(WholeFileWrite::NextTempName(std::string(), name));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(name, "preset");
        {
            WholeFileWrite write;
            errno = 0;
            EXPECT_FALSE(write.Begin(folder.Get(), 0600));
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(write.FailedStep(), WholeFileWrite::eCreate);
            EXPECT_EQ(write.ErrorNumber(), c.error);
            EXPECT_EQ(write.TempName(), "");
            EXPECT_FALSE(write.Write(c_wholeNew) && write.Commit(c_wholeName));
        }
        EXPECT_EQ(WholeContent(File()), c_wholeOld);
        EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{c_wholeName});
        g_randomBytesError = c_noRandomBytesFailure;
    }
}

// A temporary name is its stem (".tmp" when none is given), a dot and the
// eight random bytes asked for, in order, as sixteen lower-case hexadecimal
// digits: as long whatever the stem, and a begun write creates its file
// under it.
TEST_F(WholeFileWriteTest, ATemporaryNameIsItsStemAndSixteenRandomDigits)
{
    static size_t asked = 0;
    WholeFileWrite::SetRandomBytes([](unsigned char* bytes, size_t count) {
        asked = count;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>(0x01 + 0x22 * i);
        return true;
    });
    const struct {
        const char* stem;
        const char* name;
    } cases[] = {
        {"", ".tmp.0123456789abcdef"},
        {".reg", ".reg.0123456789abcdef"},
        {"a-longer-stem", "a-longer-stem.0123456789abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        asked = 0;
        std::string name;
        ASSERT_TRUE(WholeFileWrite::NextTempName(c.stem, name));
        EXPECT_EQ(asked, c_randomNameBytes);
        EXPECT_EQ(name, c.name);

        const FileDescriptor folder = NewFolder();
        ASSERT_TRUE(folder.IsOpen());
        WholeFileWrite write;
        ASSERT_TRUE(write.Begin(folder.Get(), 0600, c.stem));
        EXPECT_EQ(write.TempName(), c.name);
        EXPECT_EQ(NamesIn(m_folder), (std::set<std::string>{c_wholeName, c.name}));
    }
}

// The system's random bytes make names nobody can foresee: of many names
// none repeats, and every digit of the random part takes every value.
TEST_F(WholeFileWriteTest, TemporaryNamesFromTheSystemDifferInEveryDigit)
{
    const std::string stem = ".tmp.";
    const size_t digits = 2 * c_randomNameBytes;
    const int names = 2000;
    std::set<std::string> made;
    std::vector<std::set<char>> seen(digits);
    for (int i = 0; i < names; ++i) {
        std::string name;
        ASSERT_TRUE(WholeFileWrite::NextTempName(std::string(), name));
        ASSERT_EQ(name.size(), stem.size() + digits) << name;
        ASSERT_EQ(name.compare(0, stem.size(), stem), 0) << name;
        const std::string random = name.substr(stem.size());
        ASSERT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        for (size_t at = 0; at < digits; ++at)
            seen[at].insert(random[at]);
        made.insert(name);
    }
    EXPECT_EQ(made.size(), static_cast<size_t>(names));
    // Each digit misses one of its 16 values in 2000 names about once in 10^54.
    for (size_t at = 0; at < digits; ++at)
        EXPECT_EQ(seen[at].size(), 16u) << "digit " << at;
}

// A write that fails part way, or one given up before its commit, leaves the
// old file whole and removes its temporary file; a commit after a failed
// write renames nothing over the file.
TEST_F(WholeFileWriteTest, AWriteStoppedOrGivenUpLeavesTheOldFileWhole)
{
    const struct {
        const char* what;
        bool limited;  // the write meets the file-size limit
    } cases[] = {
        {"stopped by the file-size limit", true},
        {"given up before its commit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDescriptor folder = NewFolder();
        ASSERT_TRUE(folder.IsOpen());
        const std::set<std::string> before = NamesIn(m_folder);
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            std::string wrong;
            const auto expect = [&](bool holds, const std::string& what) {
                if (!holds)
                    wrong += what + "; ";
            };
            {
                WholeFileWrite write;
                expect(write.Begin(folder.Get(), 0600), "not begun");
                if (c.limited) {
                    // The write then fails with EFBIG instead of ending the process.
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{c_stoppedFileSize, c_stoppedFileSize};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                const bool wrote = write.Write(std::string(c_stoppedWriteBytes, 'n'));
                expect(wrote == !c.limited, "written: " + std::to_string(wrote));
                if (!c.limited)
                    expect(NamesIn(m_folder).size() == before.size() + 1, "no temporary file to give up");
                if (c.limited) {
                    expect(write.FailedStep() == WholeFileWrite::eWrite, "failed at another step");
                    expect(write.ErrorNumber() == EFBIG,
                           std::string("failed with ") + std::strerror(write.ErrorNumber()));
                    expect(NamesIn(m_folder) == before, "the temporary file stays after the failed write");
                    expect(!write.Commit(c_wholeName), "committed after a failed write");
                }
            }
            expect(WholeContent(File()) == c_wholeOld,
                   "the old file now holds " + std::to_string(WholeContent(File()).size()) + " bytes");
            expect(NamesIn(m_folder) == before, "the temporary file stays");
            out.Say(wrong);
            return wrong.empty() ? 0 : 1;
        });
        EXPECT_TRUE(result.Succeeded()) << result.output;
    }
}

// A child forked while the parent has a write begun holds a copy of the
// writer, and sooner or later destroys it (any return or unwinding there):
// whatever the child does through its copy, the parent's temporary file stays
// as the parent wrote it, and the parent's commit replaces the file. A write
// the child begins is its own, and goes when its writer does.
TEST_F(WholeFileWriteTest, AForkedChildsCopyLeavesTheParentsWriteAlone)
{
    const char* const childContent = "child";
    typedef std::function<std::string(std::unique_ptr<WholeFileWrite> & copy, int folderFd)> InChild;
    const struct {
        const char* what;
        InChild act;  // answers what was wrong, as the child saw it
    } cases[] = {
        {"the copy destroyed", [](std::unique_ptr<WholeFileWrite>&, int) { return std::string(); }},
        {"the copy committed",
         [](std::unique_ptr<WholeFileWrite>& copy, int) {
             errno = 0;
             const bool committed = copy->Commit(c_wholeName);
             const int error = errno;
             std::string wrong;
             if (committed)
                 wrong += "committed; ";
             if (copy->FailedStep() != WholeFileWrite::eWrite || error != EBADF)
                 wrong += std::string("failed otherwise: ") + std::strerror(error) + "; ";
             return wrong;
         }},
        {"written through the copy",
         [childContent](std::unique_ptr<WholeFileWrite>& copy, int) {
             return copy->Write(childContent) ? std::string("written; ") : std::string();
         }},
        {"a write begun anew in the copy",
         [childContent](std::unique_ptr<WholeFileWrite>& copy, int folderFd) {
             const std::string parents = copy->TempName();
             std::string wrong;
             if (!copy->Begin(folderFd, 0600) || !copy->Write(childContent))
                 wrong += std::string("not begun: ") + std::strerror(copy->ErrorNumber()) + "; ";
             if (copy->TempName() == parents)
                 wrong += "begun under the parent's name; ";
             return wrong;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDescriptor folder = NewFolder();
        ASSERT_TRUE(folder.IsOpen());
        auto write = std::make_unique<WholeFileWrite>();
        ASSERT_TRUE(write->Begin(folder.Get(), 0600));
        ASSERT_TRUE(write->Write(c_wholeNew));
        const std::set<std::string> begun{c_wholeName, write->TempName()};
        const ChildResult child = RunInChild([&](ChildChannel& out) {
            std::string wrong = c.act(write, folder.Get());
            write.reset();
            if (NamesIn(m_folder) != begun)
                wrong += "the folder holds other files than the parent's; ";
            out.Say(wrong);
            return wrong.empty() ? 0 : 1;
        });
        EXPECT_TRUE(child.Succeeded()) << child.output;
        EXPECT_EQ(NamesIn(m_folder), begun) << "the parent's temporary file is gone";
        EXPECT_TRUE(write->Commit(c_wholeName)) << std::strerror(write->ErrorNumber());
        EXPECT_EQ(write->FailedStep(), WholeFileWrite::eNone);
        EXPECT_EQ(WholeContent(File()), c_wholeNew);
        EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{c_wholeName});
    }
}

}  // namespace
