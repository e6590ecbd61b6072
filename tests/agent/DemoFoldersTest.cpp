#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>

#include "tests/support/SimFixture.h"
#include "tools/DemoRun.h"

namespace {

class DemoFoldersTest : public SimFixture {
protected:
    void TearDown() override
    {
        demorun::CheckHook() = nullptr;
        demorun::ForgetFolders();
        SimFixture::TearDown();
    }
    bool Exists(const std::string& path) const
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    void MakeDir(const std::string& path, mode_t mode) const
    {
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
};

const char* const c_registrySetting = StandinSettings::c_registryRoot;

// Every folder from "/" to the home is checked: a link on the way or at the
// end, or a folder that another user could change, refuses the home, and
// nothing is made behind it.
TEST_F(DemoFoldersTest, TheWayToTheHomeIsChecked)
{
    const std::string target = TempDir() + "/target";
    MakeDir(target, 0700);
    ASSERT_EQ(::symlink(target.c_str(), (TempDir() + "/linked").c_str()), 0);
    MakeDir(TempDir() + "/shared", 0777);
    MakeDir(TempDir() + "/sticky", 01777);
    MakeDir(TempDir() + "/open", 0777);
    MakeDir(TempDir() + "/group", 0770);
    struct Case {
        const char* home;     // under the test's folder
        std::string refusal;  // a part of it; empty: used
    } cases[] = {
        {"/linked", "linked is a link"},
        {"/linked/home", "linked is a link"},
        {"/shared/home", "the folder shared is open to other users"},
        {"/shared/a/b", "the folder shared is open to other users"},
        {"/open", "is open to others' writes (mode 0777)"},
        {"/group", "is open to others' writes (mode 0770)"},
        // Judged before the first folder is made: "sub" is not made in "open".
        {"/open/sub/deeper", "the folder open is open to other users"},
        {"/sticky/home", ""},
        {"/made/on/the/way", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string home = TempDir() + c.home;
        demorun::HeldFolders held;
        const std::string refusal = demorun::MakeFolders(home, false, held);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_TRUE(Exists(home + "/registry"));
            EXPECT_EQ(std::string(std::getenv(c_registrySetting)), home + "/registry");
        } else {
            EXPECT_THAT(refusal, ::testing::HasSubstr(c.refusal));
            EXPECT_FALSE(Exists(home + "/registry"));
        }
        demorun::ForgetFolders();
    }
    EXPECT_FALSE(Exists(target + "/registry"));
    EXPECT_FALSE(Exists(target + "/home"));
    EXPECT_FALSE(Exists(TempDir() + "/open/sub"));
    EXPECT_FALSE(Exists(TempDir() + "/shared/a"));
}

// The folders made on the way to the home, and the home, are the owner's
// alone whatever the umask takes.
TEST_F(DemoFoldersTest, TheFoldersMadeOnTheWayAreOwnerOnly)
{
    const mode_t before = ::umask(0277);
    demorun::HeldFolders held;
    const std::string refusal = demorun::MakeFolders(TempDir() + "/a/b/home", false, held);
    ::umask(before);
    EXPECT_EQ(refusal, "");
    for (const char* made : {"/a", "/a/b", "/a/b/home", "/a/b/home/registry"}) {
        SCOPED_TRACE(made);
        struct stat st {};
        ASSERT_EQ(::lstat((TempDir() + made).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

// A real folder of this user renamed into the home's place between its
// check and the walk that hands its name out: the folders are made in the
// folder checked, and the name, which now reaches another, is not handed out.
TEST_F(DemoFoldersTest, ARealFolderSwappedInIsNoticed)
{
    const std::string home = TempDir() + "/home";
    const std::string moved = TempDir() + "/moved";
    const std::string other = TempDir() + "/other";
    MakeDir(other, 0700);
    demorun::CheckHook() = [&](const std::string&) {
        ASSERT_EQ(::rename(home.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::rename(other.c_str(), home.c_str()), 0);
    };
    demorun::HeldFolders held;
    EXPECT_EQ(demorun::MakeFolders(home, false, held), "folder " + home + " was replaced while it was set up");
    EXPECT_TRUE(Exists(moved + "/registry"));
    EXPECT_FALSE(Exists(home + "/registry"));
    EXPECT_EQ(std::getenv(c_registrySetting), nullptr);
}

// The home is swapped for a link between its check and its use: the folders
// land in the folder checked, never behind the link, and the stand-ins are
// not pointed at the name that now reaches elsewhere.
TEST_F(DemoFoldersTest, ASwapAfterTheCheckChangesNothingElsewhere)
{
    const std::string home = TempDir() + "/home";
    const std::string moved = TempDir() + "/moved";
    const std::string elsewhere = TempDir() + "/elsewhere";
    MakeDir(elsewhere, 0700);
    demorun::ForgetFolders();
    demorun::CheckHook() = [&](const std::string& root) {
        ASSERT_EQ(root, home);
        ASSERT_EQ(::rename(home.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(elsewhere.c_str(), home.c_str()), 0);
    };
    demorun::HeldFolders held;
    EXPECT_EQ(demorun::MakeFolders(home, false, held), "folder " + home + " was replaced while it was set up");
    EXPECT_TRUE(Exists(moved + "/registry"));
    EXPECT_TRUE(Exists(moved + "/locks"));
    EXPECT_FALSE(Exists(elsewhere + "/registry"));
    EXPECT_FALSE(Exists(elsewhere + "/locks"));
    EXPECT_EQ(std::getenv(c_registrySetting), nullptr);
}

// A subfolder that is a link or open to others is refused, and keeps its mode.
TEST_F(DemoFoldersTest, ASubfolderIsUsedOnlyAsItIs)
{
    const std::string elsewhere = TempDir() + "/elsewhere";
    MakeDir(elsewhere, 0700);
    struct Case {
        const char* name;
        std::string refusal;
    } cases[] = {
        {"link", "/registry is not a folder (no link is followed)"},
        {"open", "/registry is open to others (mode 0755)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = TempDir() + "/" + c.name;
        MakeDir(home, 0700);
        if (std::string(c.name) == "link")
            ASSERT_EQ(::symlink(elsewhere.c_str(), (home + "/registry").c_str()), 0);
        else
            MakeDir(home + "/registry", 0755);
        demorun::HeldFolders held;
        EXPECT_THAT(demorun::MakeFolders(home, false, held), ::testing::HasSubstr(home + c.refusal));
    }
    struct stat st {};
    ASSERT_EQ(::stat((TempDir() + "/open/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_FALSE(Exists(elsewhere + "/locks"));
}

}  // namespace
