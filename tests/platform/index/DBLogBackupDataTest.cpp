#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index/DBLogBackupData.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"

namespace {

// Another user, whose folder the writer refuses.
const uid_t c_refusedFolderOwner = 4242;

class DBLogBackupDataTest : public SimFixture {
protected:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The metadata folder's name is guessable (a job id in the temporary folder,
// which may be a shared sticky one): a folder another user made there first
// gets nothing written in it, whatever its mode.
TEST_F(DBLogBackupDataTest, AFolderAnotherUserMadeFirstIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can act as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t otherUid = nobody->pw_uid;
    const gid_t otherGid = nobody->pw_gid;
    const std::string shared = TempDir() + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string dir = shared + "/LogBackup_7";
    for (const mode_t mode : {0700, 0777}) {
        SCOPED_TRACE(mode);
        const ChildResult made = RunInChild([&](ChildChannel&) {
            const int sharedFd = ::open(shared.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (sharedFd < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(otherGid) != 0 || ::setuid(otherUid) != 0)
                return 2;
            return ::mkdirat(sharedFd, "LogBackup_7", mode) == 0 && ::fchmodat(sharedFd, "LogBackup_7", mode, 0) == 0
                       ? 0
                       : 3;
        });
        ASSERT_TRUE(made.Succeeded()) << made.output;
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, otherUid) << "made by the other user";

        DBLogBackupDataWriter writer(dir);
        EXPECT_TRUE(writer.writeMetadata("<meta/>", "StreamMetadata_1.xml").IsError());
        EXPECT_EQ(Names(dir), std::vector<std::string>()) << "nothing written in their folder";
        ASSERT_EQ(::rmdir(dir.c_str()), 0);
    }
}

// A folder the writer will not use is refused with the reason: whose it
// is, what its mode, that it is a link, or that its name holds a control
// character (a line break). The folder is named as given, a backslash or a
// line break and all, for whoever prints the error to show it once.
TEST_F(DBLogBackupDataTest, AFolderItWillNotUseIsRefusedSayingWhy)
{
    struct Case {
        const char* what;
        const char* leaf;                                 // the folder's name, after its number
        std::function<int(const std::string& dir)> make;  // 0, else errno
        std::string reason;                               // after the folder's name
        bool needsSuperuser;
    };
    const auto ownFolder = [](const std::string& dir) { return ::mkdir(dir.c_str(), 0700); };
    const Case cases[] = {
        {"open to others", "LogBackup\\_",
         [](const std::string& dir) { return ::mkdir(dir.c_str(), 0700) || ::chmod(dir.c_str(), 0777); },
         " is open to others (mode 0777)", false},
        {"another user's", "LogBackup\\_",
         [](const std::string& dir) {
             return ::mkdir(dir.c_str(), 0700) || ::chown(dir.c_str(), c_refusedFolderOwner, 0);
         },
         " belongs to user id " + std::to_string(c_refusedFolderOwner), true},
        {"a link to a folder of this user's", "LogBackup\\_",
         [this](const std::string& dir) { return ::symlink(TempDir().c_str(), dir.c_str()); },
         " is a symbolic link, not a folder", false},
        {"a line break in its name", "LogBackup\n_", ownFolder, " holds a control character", false},
        {"a line break in a name to be made", "LogBackup\n_", nullptr, " holds a control character", false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsSuperuser && ::geteuid() != 0)
            continue;
        const std::string dir = TempDir() + "/" + c.leaf + std::to_string(++row);
        if (c.make) {
            ASSERT_EQ(c.make(dir), 0) << std::strerror(errno);
        }

        DBLogBackupDataWriter writer(dir);
        const std::string error = writer.writeMetadata("<meta/>", "StreamMetadata_1.xml").AsString();
        EXPECT_NE(error.find("cannot use folder [" + dir + "]: "), std::string::npos) << error;
        EXPECT_NE(error.find(dir + c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find("\\x"), std::string::npos) << "shown before it is printed: " << error;
        // Nothing is made under a name it refuses.
        struct stat st {};
        EXPECT_EQ(::lstat(dir.c_str(), &st) == 0, c.make != nullptr);
    }
}

// The folder is judged once and held: whatever takes its name afterwards (a
// link to another folder) gets no file, and every later write lands in the
// folder judged; a folder removed since is made anew.
TEST_F(DBLogBackupDataTest, ALinkSwappedInAfterTheCheckCannotRedirectAWrite)
{
    const std::string dir = TempDir() + "/LogBackup_8";
    const std::string moved = TempDir() + "/moved";
    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);

    DBLogBackupDataWriter writer(dir);
    ASSERT_FALSE(writer.writeMetadata("<one/>", "StreamMetadata_1.xml").IsError());
    ASSERT_EQ(::rename(dir.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), dir.c_str()), 0);

    EXPECT_FALSE(writer.writeMetadata("<two/>", "StreamMetadata_2.xml").IsError());
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>()) << "nothing where the link points";
    EXPECT_EQ(Names(moved), (std::vector<std::string>{"StreamMetadata_1.xml", "StreamMetadata_2.xml"}));
    EXPECT_EQ(Read(moved + "/StreamMetadata_2.xml"), "<two/>");

    // Removed, the held folder takes no file: the name is judged again.
    std::filesystem::remove_all(moved);
    EXPECT_TRUE(writer.writeMetadata("<three/>", "StreamMetadata_3.xml").IsError()) << "the name is a link";
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>());
    ASSERT_EQ(::unlink(dir.c_str()), 0);
    ASSERT_FALSE(writer.writeMetadata("<four/>", "StreamMetadata_4.xml").IsError());
    EXPECT_EQ(Names(dir), std::vector<std::string>{"StreamMetadata_4.xml"});
}

}  // namespace
