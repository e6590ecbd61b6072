/*
 * Exercises CXqFile and CXqDirectory in the fixture's TempDir() folder. The file cases cover
 * writing bytes and reading them back, the errors from bad opens, and reads or writes on an
 * unopened file. They also cover Copy, the size cap in ReadAll and the flag in Delete. The folder
 * cases check that Create, with and without parents, refuses a missing parent, a path under a
 * plain file, a symbolic link, or an existing folder open to others or owned by another user. They
 * also check that a refused Create leaves no parent behind and that every folder it makes gets
 * mode 0700 whatever the umask.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tests/support/SimFixture.h"
#include "util/CXqDirectory.h"
#include "util/CXqFile.h"

namespace {

// Adds nothing to SimFixture; each test builds its paths under TempDir().
class CXqFileTest : public SimFixture {};

bool IsDirectory(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder also answers true; a missing path answers
    // false because stat fails and && stops there.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(CXqFileTest, WriteReadAndOwnerOnlyMode)
{
    const std::string path = TempDir() + "/file.txt";
    CXqFile file;
    ASSERT_FALSE(file.Open(path, "w").IsError());
    // The explicit length of 7 keeps the embedded NUL; built from the C string it would stop at 3
    // bytes, so the read-back checks that Write and Read carry the NUL through.
    const std::string text = std::string("abc\0def", 7);
    ASSERT_FALSE(file.Write(text.data(), static_cast<uint32_t>(text.size())).IsError());
    ASSERT_FALSE(file.Close().IsError());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 077 keeps only the group and other bits, so zero means the file created in "w"
    // mode is open to its owner alone.
    EXPECT_EQ(st.st_mode & 077, 0u);

    CXqFile reader;
    ASSERT_FALSE(reader.Open(path, "r").IsError());
    char buffer[16];
    uint32_t got = 0;
    // The 16-byte buffer is larger than the 7 bytes written, so one Read returns the whole file
    // with got set to 7.
    ASSERT_FALSE(reader.Read(buffer, sizeof(buffer), got).IsError());
    EXPECT_EQ(std::string(buffer, got), text);
    // A Read at end of file is not an error; it reports zero bytes in got.
    ASSERT_FALSE(reader.Read(buffer, sizeof(buffer), got).IsError());
    EXPECT_EQ(got, 0u);
}

TEST_F(CXqFileTest, FailuresComeBackAsErrors)
{
    CXqFile file;
    // Each case must fail: a missing file for reading, a missing parent folder for writing, the
    // mode string "q", and an empty path.
    struct Case {
        std::string path;
        const char* mode;
    } cases[] = {
        {TempDir() + "/missing", "r"},
        {TempDir() + "/no/dir/file", "w"},
        {TempDir() + "/x", "q"},
        {"", "w"},
    };
    // The same object is reused, so every failed Open must also leave it closed; IsOpen checks
    // this after each case.
    for (const auto& c : cases) {
        const CXqError rc = file.Open(c.path, c.mode);
        EXPECT_TRUE(rc.IsError()) << c.path << " " << c.mode;
        EXPECT_FALSE(rc.AsString().empty());
        EXPECT_FALSE(file.IsOpen());
    }
    // The object was never opened, so Write and Read must report errors instead of acting.
    EXPECT_TRUE(file.Write("x", 1).IsError());
    uint32_t got = 0;
    char b;
    EXPECT_TRUE(file.Read(&b, 1, got).IsError());
}

TEST_F(CXqFileTest, CopyReplacesAndDeleteHonoursItsFlag)
{
    const std::string from = TempDir() + "/from";
    const std::string to = TempDir() + "/to";
    CXqFile file;
    ASSERT_FALSE(file.Open(from, "w").IsError());
    ASSERT_FALSE(file.Write("new", 3).IsError());
    file.Close();
    ASSERT_FALSE(file.Open(to, "w").IsError());
    ASSERT_FALSE(file.Write("old content", 11).IsError());
    file.Close();

    // The target already holds 11 bytes; Copy must replace it so only "new" remains, not "new
    // content" as an overwrite without truncation would leave.
    ASSERT_FALSE(CXqFile::Copy(from, to).IsError());
    std::string content;
    ASSERT_FALSE(CXqFile::ReadAll(to, content).IsError());
    EXPECT_EQ(content, "new");
    // A Copy from a missing source fails and must leave the existing target as it was.
    EXPECT_TRUE(CXqFile::Copy(TempDir() + "/absent", to).IsError());
    ASSERT_FALSE(CXqFile::ReadAll(to, content).IsError());
    EXPECT_EQ(content, "new");

    EXPECT_FALSE(CXqFile::Delete(to, false).IsError());
    EXPECT_FALSE(CXqFile::Exists(to));
    // With the flag false, deleting a file that is already gone succeeds; with it true the same
    // call fails, so the flag decides whether absence counts as an error.
    EXPECT_FALSE(CXqFile::Delete(to, false).IsError());
    EXPECT_TRUE(CXqFile::Delete(to, true).IsError());
}

TEST_F(CXqFileTest, ReadAllRefusesOversizedFiles)
{
    const std::string path = TempDir() + "/big";
    CXqFile file;
    ASSERT_FALSE(file.Open(path, "w").IsError());
    ASSERT_FALSE(file.Write(std::string(100, 'x').data(), 100).IsError());
    file.Close();
    std::string content = "preset";
    // For the 100-byte file a limit of 99 is refused and content keeps "preset", so a failed
    // ReadAll leaves its output alone; 100 passes, so the limit is inclusive.
    EXPECT_TRUE(CXqFile::ReadAll(path, content, 99).IsError());
    EXPECT_EQ(content, "preset");
    EXPECT_FALSE(CXqFile::ReadAll(path, content, 100).IsError());
    EXPECT_EQ(content.size(), 100u);
}

TEST_F(CXqFileTest, DirectoriesWithAndWithoutParents)
{
    const std::string deep = TempDir() + "/a/b/c";
    // Without parents the missing a and a/b make Create fail; with them all three levels are made,
    // and repeating the call on the existing folder is not an error.
    EXPECT_TRUE(CXqDirectory::Create(deep, false).IsError());
    EXPECT_FALSE(CXqDirectory::Create(deep, true).IsError());
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_FALSE(CXqDirectory::Create(deep, true).IsError());  // existing is fine

    const std::string filePath = TempDir() + "/plain";
    CXqFile file;
    ASSERT_FALSE(file.Open(filePath, "w").IsError());
    file.Close();
    // A plain file at the path, or as one of its parents, is refused even with parents, and the
    // file is not turned into a folder.
    EXPECT_TRUE(CXqDirectory::Create(filePath, true).IsError());
    EXPECT_TRUE(CXqDirectory::Create(filePath + "/sub", true).IsError());
    EXPECT_FALSE(IsDirectory(filePath));
}

// A folder whose making with its parents is refused part way (a name longer
// than a folder takes), as the job-results and OSC-cache folders are made,
// leaves none of the parents it made.
TEST_F(CXqFileTest, ADirectoryRefusedPartWayLeavesNoParentMade)
{
    // NAME_MAX + 1 bytes is one more than a single name may hold, so that level fails after x and
    // y would already have been made.
    const std::string tooLong(NAME_MAX + 1, 'n');
    EXPECT_TRUE(CXqDirectory::Create(TempDir() + "/x/y/" + tooLong + "/z", true).IsError());
    struct stat st {};
    // lstat must fail on x, so Create has to remove every parent it made before the refusal.
    EXPECT_NE(::lstat((TempDir() + "/x").c_str(), &st), 0) << "a parent made on the way is left";
}

// A folder is made in the one before it, never through a link, and gets
// mode 0700 whatever the umask: a link in place of a folder on the way
// makes nothing where it points, with or without the parents.
TEST_F(CXqFileTest, DirectoriesAreNotMadeThroughALink)
{
    const std::string target = TempDir() + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), (TempDir() + "/linked").c_str()), 0);
    for (const bool withParents : {true, false}) {
        SCOPED_TRACE(withParents ? "with parents" : "alone");
        // Both a path through the link and the link itself are refused in either mode, and nothing
        // appears inside target.
        EXPECT_TRUE(CXqDirectory::Create(TempDir() + "/linked/made", withParents).IsError());
        EXPECT_TRUE(CXqDirectory::Create(TempDir() + "/linked", withParents).IsError());
        EXPECT_FALSE(IsDirectory(target + "/made"));
    }
    // Umask 0277 would strip the owner's write and search bits; the old umask is restored before
    // the assert so a failure cannot leak it into later tests.
    const mode_t before = ::umask(0277);
    const bool made = !CXqDirectory::Create(TempDir() + "/strict/made", true).IsError();
    ::umask(before);
    ASSERT_TRUE(made);
    for (const char* folder : {"/strict", "/strict/made"}) {
        struct stat st;
        ASSERT_EQ(::lstat((TempDir() + folder).c_str(), &st), 0) << folder;
        // Both the parent made on the way and the last folder must be exactly 0700, so Create sets
        // the mode itself instead of leaving it to the umask.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
}

// An existing folder counts as made only when it is one Create would have
// made: root's or this user's, no bits for group or others, no link. Anything
// else is refused, with or without the parents, saying why, and keeps its
// owner and mode.
TEST_F(CXqFileTest, AnExistingFolderIsTakenOnlyAsOneCreateWouldMake)
{
    // Any uid other than this process's serves; the case using it runs only as root.
    const uid_t otherUser = 4242;
    struct FolderCase {
        const char* what;
        mode_t mode;
        uid_t owner;  // 0: this process's user
        bool link;    // the name is a link to such a folder
        bool taken;
        const char* reason;  // what the refusal says of the folder it names
    };
    const FolderCase cases[] = {
        {"this user's, 0700", 0700, 0, false, true, ""},
        {"another user's, 0700", 0700, otherUser, false, false, "belongs to user id 4242"},
        {"group may enter, 0710", 0710, 0, false, false, "is open to others (mode 0710)"},
        {"group may write, 0770", 0770, 0, false, false, "is open to others (mode 0770)"},
        {"others may read, 0704", 0704, 0, false, false, "is open to others (mode 0704)"},
        {"others may enter, 0701", 0701, 0, false, false, "is open to others (mode 0701)"},
        {"everybody's, sticky, 1777", 01777, 0, false, false, "is open to others (mode 1777)"},
        {"a link to this user's 0700 folder", 0700, 0, true, false, "is a symbolic link, not a folder"},
    };
    // row numbers the folders across both loops, so each case and parents setting gets a fresh
    // name such as existing1, existing2.
    int row = 0;
    for (const FolderCase& c : cases) {
        for (const bool withParents : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (withParents ? ", with parents" : ", alone"));
            // Only the superuser can give a folder to another user.
            if (c.owner != 0 && ::geteuid() != 0)
                continue;
            const std::string folder = TempDir() + "/existing" + std::to_string(++row);
            const std::string real = c.link ? folder + ".real" : folder;
            // mkdir's mode is reduced by the umask while chmod sets the bits exactly, so the
            // case's mode is applied in a second step.
            ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
            if (c.owner != 0) {
                ASSERT_EQ(::chown(real.c_str(), c.owner, c.owner), 0);
            }
            if (c.link) {
                ASSERT_EQ(::symlink(real.c_str(), folder.c_str()), 0);
            }

            const CXqError made = CXqDirectory::Create(folder, withParents);
            EXPECT_EQ(made.IsError(), !c.taken);
            const std::string error = made.AsString();
            // A refusal must contain "]: " followed later by the folder path, plus the case's
            // reason anywhere; taken cases skip the text check.
            EXPECT_TRUE(c.taken || (error.find("]: ") != std::string::npos &&
                                    error.find(folder, error.find("]: ")) != std::string::npos &&
                                    error.find(c.reason) != std::string::npos))
                << error;
            struct stat st {};
            ASSERT_EQ(::lstat(real.c_str(), &st), 0);
            // Taken or refused, the folder keeps the mode and owner the case gave it, so Create
            // must never chmod or chown an existing folder.
            EXPECT_EQ(st.st_mode & 07777, c.mode) << "a folder it did not make keeps its mode";
            EXPECT_EQ(st.st_uid, c.owner != 0 ? c.owner : ::geteuid());
        }
    }
}

}  // namespace
