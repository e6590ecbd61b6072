#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WholeJob.h"
#include "tools/demo/DemoCommandLine.h"
#include "tools/demo/DemoHome.h"

namespace {

class DemoFoldersTest : public SimFixture {
protected:
    void TearDown() override
    {
        demoagent::CheckHook() = nullptr;
        demoagent::WayHook() = nullptr;
        demoagent::ForgetFolders();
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
    static bool WriteFile(const std::string& path, mode_t mode)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, "kept\n", 5) == 5 && ::fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        return written;
    }
    // Each entry under `folder`, never through a link, with its type and
    // mode (octal), one a line in name order.
    static std::string Listing(const std::string& folder)
    {
        std::set<std::string> lines;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0) {
                char mode[16];
                std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode));
                lines.insert(entry.path().lexically_relative(folder).string() + " " + mode +
                             (st.st_uid == ::geteuid() ? "" : " of another"));
            }
        }
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    // A path of `length` bytes under `base`, of folders of names as long as
    // the system takes.
    static std::string LongName(const std::string& base, size_t length)
    {
        std::string path = base;
        while (path.size() + 1 < length)
            path += "/" + std::string(std::min<size_t>(NAME_MAX, length - path.size() - 1), 'd');
        return path;
    }
};

// The READMEs that tell a user the rules of the demo's home.
const char* const c_demoHomeReadme = ORA_TEST_SOURCE_DIR "/../README.md";
const char* const c_demoFormatReadme = ORA_TEST_SOURCE_DIR "/../tools/demo/README.md";
// The demo's own scenario.
const char* const c_demoHomeScenario = ORA_TEST_SOURCE_DIR "/../tools/demo/varnhub.scenario";
// A user other than the one the tests run as.
const uid_t c_demoOtherUid = 65534;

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
        // Its group may rename what is made in it as well.
        {"/group/home", "the folder group is open to other users"},
        {"/sticky/home", ""},
        {"/made/on/the/way", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string home = TempDir() + c.home;
        demoagent::HeldFolders held;
        const std::string refusal = demoagent::MakeFolders(home, false, held);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_TRUE(Exists(home + "/registry"));
            EXPECT_EQ(std::string(std::getenv(c_registrySetting)), home + "/registry");
        } else {
            EXPECT_THAT(refusal, ::testing::HasSubstr(c.refusal));
            EXPECT_FALSE(Exists(home + "/registry"));
        }
        demoagent::ForgetFolders();
    }
    EXPECT_FALSE(Exists(target + "/registry"));
    EXPECT_FALSE(Exists(target + "/home"));
    EXPECT_FALSE(Exists(TempDir() + "/open/sub"));
    EXPECT_FALSE(Exists(TempDir() + "/shared/a"));
    EXPECT_FALSE(Exists(TempDir() + "/group/home"));
}

// A folder on the way that cannot be made (a name longer than the system
// takes) leaves none of those made before it behind.
TEST_F(DemoFoldersTest, AFailedWayLeavesNothingMade)
{
    const std::string tooLong(NAME_MAX + 1, 'n');
    demoagent::HeldFolders held;
    EXPECT_THAT(demoagent::MakeFolders(TempDir() + "/made/on/" + tooLong + "/home", false, held),
                ::testing::HasSubstr("cannot make folder " + tooLong));
    EXPECT_FALSE(Exists(TempDir() + "/made"));
}

// A way refused part way takes back exactly the folders it made, deepest
// first: a folder somebody else made on the way meanwhile, or something put
// into a folder it made, stays, with the folders that hold it.
TEST_F(DemoFoldersTest, ARefusedWayTakesBackOnlyWhatItMade)
{
    const std::string tooLong(NAME_MAX + 1, 'n');
    const struct {
        const char* what;
        std::string way;      // below the case's folder, to the home
        const char* after;    // the folder below the case's folder after whose making the other party acts
        const char* put;      // what the other party makes below the case's folder: a folder, or a file ("/f" last)
        std::string refusal;  // a part of it
    } cases[] = {
        {"a folder made on the way meanwhile", "/made/on/home", "/made", "/made/on", "cannot make folder on: "},
        {"a file put into a made folder meanwhile", "/made/on/" + tooLong + "/home", "/made/on", "/made/on/f",
         "cannot make folder " + tooLong},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = TempDir() + "/way" + std::to_string(++runs);
        MakeDir(base, 0700);
        bool met = false;
        demoagent::WayHook() = [&](const std::string& made) {
            if (made != base + c.after || met)
                return;
            met = true;
            const std::string put = base + c.put;
            if (put.back() == 'f')
                ASSERT_TRUE(WriteFile(put, 0600));
            else
                MakeDir(put, 0700);
        };
        demoagent::HeldFolders held;
        EXPECT_THAT(demoagent::MakeFolders(base + c.way, false, held), ::testing::HasSubstr(c.refusal));
        EXPECT_TRUE(met);
        EXPECT_TRUE(held.made.empty());
        // What the other party made, and the folders that hold it.
        std::string kept;
        for (std::string at = c.put; !at.empty(); at = at.substr(0, at.rfind('/')))
            kept = at.substr(1) + (at == c.put && at.back() == 'f' ? " 100600\n" : " 40700\n") + kept;
        EXPECT_EQ(Listing(base), kept);
    }
}

// Two homes set up side by side below one new folder, each in a process of
// its own, round after round: the refused one (a name longer than a folder
// takes) makes the folder first, and the valid one starts once it has. The
// refused one takes back the folder it made, which the valid one may have
// found and be about to make its home in: the valid one still makes its
// home, every round, and the refused one leaves nothing of its own.
TEST_F(DemoFoldersTest, AHomeRefusedBesideAnotherLeavesTheOtherItsHome)
{
    const std::string tooLong(NAME_MAX + 1, 'n');
    // Enough rounds for the two to meet in the take-back's few calls many
    // times over, on a loaded machine too.
    const int rounds = 150;
    // More looks than a walk to the home takes.
    const int c_demoWalkLooks = 60;
    const std::string base = TempDir() + "/beside";
    MakeDir(base, 0700);
    for (int round = 1; round <= rounds; ++round)
        MakeDir(base + "/" + std::to_string(round), 0700);
    // The last round in which the refused one made the folder, and the last
    // in which the valid one started.
    struct Rounds {
        std::atomic<int> made;
        std::atomic<int> started;
    };
    Rounds* const shared = static_cast<Rounds*>(
        ::mmap(nullptr, sizeof(Rounds), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    new (&shared->made) std::atomic<int>(0);
    new (&shared->started) std::atomic<int>(0);
    const auto setUp = [&](bool valid) {
        return [&, valid](ChildChannel& out) {
            std::string wrong;
            int round = 1;
            if (!valid) {
                demoagent::WayHook() = [&](const std::string& made) {
                    if (made != base + "/" + std::to_string(round) + "/x")
                        return;
                    shared->made = round;
                    if (!PollUntil([&] { return shared->started >= round; }, c_testWaitLimit))
                        wrong += "the valid home never started in round " + std::to_string(round) + "\n";
                    // The valid one walks the way, looking at each folder, before it
                    // makes anything: the take-back is held back by as many looks, a
                    // few more each round, so that the rounds meet its walk at every
                    // point of it.
                    for (int look = 0; look < round % c_demoWalkLooks; ++look)
                        Exists(made);
                };
            }
            for (; round <= rounds; ++round) {
                if (valid) {
                    if (!PollUntil([&] { return shared->made >= round; }, c_testWaitLimit)) {
                        out.Say("the refused home made no folder in round " + std::to_string(round));
                        return 2;
                    }
                    shared->started = round;
                }
                const std::string way = valid ? "/x/home" : "/x/" + tooLong + "/home";
                demoagent::HeldFolders held;
                const std::string refusal =
                    demoagent::MakeFolders(base + "/" + std::to_string(round) + way, false, held);
                demoagent::ForgetFolders();
                if (refusal.empty() != valid)
                    wrong += "round " + std::to_string(round) + ": [" + refusal + "]\n";
            }
            out.Say(wrong);
            return wrong.empty() ? 0 : 1;
        };
    };
    const std::vector<ChildResult> results = RunInChildren({setUp(true), setUp(false)});
    ::munmap(shared, sizeof(Rounds));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Succeeded()) << "the valid home failed:\n" << results[0].output;
    EXPECT_TRUE(results[1].Succeeded()) << "the refused home went otherwise:\n" << results[1].output;
    int unlike = 0;
    for (int round = 1; round <= rounds; ++round) {
        const std::string x = base + "/" + std::to_string(round) + "/x";
        if ((!Exists(x + "/home/registry") || Exists(x + "/" + tooLong)) && ++unlike == 1)
            ADD_FAILURE() << "round " << round << " left otherwise than the valid home alone";
    }
    EXPECT_EQ(unlike, 0) << "rounds that left otherwise than expected";
}

// The folders made on the way to the home, and the home, are the owner's
// alone whatever the umask takes.
TEST_F(DemoFoldersTest, TheFoldersMadeOnTheWayAreOwnerOnly)
{
    const mode_t before = ::umask(0277);
    demoagent::HeldFolders held;
    const std::string refusal = demoagent::MakeFolders(TempDir() + "/a/b/home", false, held);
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
// folder checked, and the name, which now reaches another, is not handed
// out. What the run made is taken back; the folder now under the home's
// name, which it did not make, stays.
TEST_F(DemoFoldersTest, ARealFolderSwappedInIsNoticed)
{
    const std::string home = TempDir() + "/home";
    const std::string moved = TempDir() + "/moved";
    const std::string other = TempDir() + "/other";
    MakeDir(other, 0700);
    demoagent::CheckHook() = [&](const std::string&) {
        ASSERT_EQ(::rename(home.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::rename(other.c_str(), home.c_str()), 0);
    };
    demoagent::HeldFolders held;
    EXPECT_EQ(demoagent::MakeFolders(home, false, held), "folder " + home + " was replaced while it was set up");
    EXPECT_TRUE(Exists(moved));
    EXPECT_FALSE(Exists(moved + "/registry"));
    EXPECT_TRUE(Exists(home));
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
    demoagent::ForgetFolders();
    demoagent::CheckHook() = [&](const std::string& root) {
        ASSERT_EQ(root, home);
        ASSERT_EQ(::rename(home.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(elsewhere.c_str(), home.c_str()), 0);
    };
    demoagent::HeldFolders held;
    EXPECT_EQ(demoagent::MakeFolders(home, false, held), "folder " + home + " was replaced while it was set up");
    EXPECT_FALSE(Exists(moved + "/registry"));
    EXPECT_FALSE(Exists(moved + "/locks"));
    EXPECT_TRUE(Exists(home));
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
        demoagent::HeldFolders held;
        EXPECT_THAT(demoagent::MakeFolders(home, false, held), ::testing::HasSubstr(home + c.refusal));
    }
    struct stat st {};
    ASSERT_EQ(::stat((TempDir() + "/open/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_FALSE(Exists(elsewhere + "/locks"));
}

// A kept home is judged whole before anything is made in it: a run refused
// for any entry that is there (a folder or the debug log) leaves the home as
// it was, and nothing behind a link.
TEST_F(DemoFoldersTest, ARefusedKeptHomeIsLeftAsItWas)
{
    const std::string elsewhere = TempDir() + "/elsewhere";
    MakeDir(elsewhere, 0700);
    const std::string victim = elsewhere + "/victim";
    ASSERT_TRUE(WriteFile(victim, 0600));
    struct Case {
        std::string name;
        std::function<void(const std::string& home)> setup;
        std::string refusal;  // a part of it
    };
    std::vector<Case> cases = {
        {"log a FIFO", [](const std::string& h) { ASSERT_EQ(::mkfifo((h + "/demo.log").c_str(), 0600), 0); },
         "/demo.log: not a regular file"},
        {"log a link",
         [&](const std::string& h) { ASSERT_EQ(::symlink(victim.c_str(), (h + "/demo.log").c_str()), 0); },
         "/demo.log: demo.log is a link"},
        {"log a hard link",
         [&](const std::string& h) { ASSERT_EQ(::link(victim.c_str(), (h + "/demo.log").c_str()), 0); },
         "/demo.log: has another name (a hard link)"},
        {"log another user's",
         [&](const std::string& h) {
             ASSERT_TRUE(WriteFile(h + "/demo.log", 0600));
             ASSERT_EQ(::chown((h + "/demo.log").c_str(), c_demoOtherUid, static_cast<gid_t>(-1)), 0);
         },
         "/demo.log: belongs to user id"},
        {"log a folder", [&](const std::string& h) { MakeDir(h + "/demo.log", 0700); },
         "/demo.log: not a regular file"},
        {"log open to others", [&](const std::string& h) { ASSERT_TRUE(WriteFile(h + "/demo.log", 0666)); },
         "/demo.log: is open to others (mode 0666)"},
        {"registry a link",
         [&](const std::string& h) { ASSERT_EQ(::symlink(elsewhere.c_str(), (h + "/registry").c_str()), 0); },
         "/registry is not a folder (no link is followed)"},
        {"locks open to the group", [&](const std::string& h) { MakeDir(h + "/locks", 0750); },
         "/locks is open to others (mode 0750)"},
        {"run another user's",
         [&](const std::string& h) {
             MakeDir(h + "/run", 0700);
             ASSERT_EQ(::chown((h + "/run").c_str(), c_demoOtherUid, static_cast<gid_t>(-1)), 0);
         },
         "/run belongs to user id"},
        {"temp a file", [&](const std::string& h) { ASSERT_TRUE(WriteFile(h + "/temp", 0600)); },
         "/temp is not a folder"},
    };
    // A log that others may only read is refused as well: each bit for group
    // or others on its own, and the common 0644.
    for (const mode_t mode : {0644, 0640, 0620, 0610, 0604, 0602, 0601}) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
        cases.push_back({std::string("log of mode ") + text,
                         [mode](const std::string& h) { ASSERT_TRUE(WriteFile(h + "/demo.log", mode)); },
                         std::string("/demo.log: is open to others (mode ") + text + ")"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = TempDir() + "/" + c.name;
        MakeDir(home, 0700);
        c.setup(home);
        const std::string before = Listing(home);
        demoagent::HeldFolders held;
        EXPECT_THAT(demoagent::MakeKeptHome(home, held), ::testing::HasSubstr(home + c.refusal));
        EXPECT_EQ(Listing(home), before);
        EXPECT_FALSE(held.log.IsOpen());
        EXPECT_EQ(std::getenv(c_registrySetting), nullptr);
    }
    EXPECT_EQ(Listing(elsewhere), "victim 100600\n");
}

// What a kept home lacks is made owner-only, the debug log with it, and what
// is there is used as it is.
TEST_F(DemoFoldersTest, AKeptHomeGetsWhatItLacks)
{
    const std::string home = TempDir() + "/kept";
    MakeDir(home, 0700);
    MakeDir(home + "/registry", 0700);
    const mode_t before = ::umask(0277);
    demoagent::HeldFolders held;
    const std::string refusal = demoagent::MakeKeptHome(home, held);
    ::umask(before);
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(held.log.IsOpen());
    EXPECT_EQ(Listing(home), "demo.log 100600\nhome 40700\nlocks 40700\nregistry 40700\nrun 40700\nsystmp "
                             "40700\ntemp 40700\n");
}

// A run refused after its kept home was set up takes back what it made: the
// home's folders with what its jobs wrote there, its debug log, and the
// folders it made on the way, which go only once they are empty. A home set
// up beside it below a folder it made, and what another run put into its
// home, stay; with nothing beside it, nothing of it stays.
TEST_F(DemoFoldersTest, ATakeBackLeavesWhatANeighbourPutIntoItsFolders)
{
    const std::string base = TempDir() + "/beside";
    MakeDir(base, 0700);
    const struct {
        const char* name;
        bool besideHome;        // another home is set up below the folder made on the way
        bool intoHome;          // another run puts a file into the home
        const char* leftBelow;  // what stays below `base`
    } cases[] = {
        {"alone", false, false, ""},
        {"another home beside", true, false,
         "x 40700\nx/other 40700\nx/other/demo.log 100600\nx/other/home 40700\nx/other/locks 40700\n"
         "x/other/registry 40700\nx/other/registry/Base 100600\nx/other/run 40700\nx/other/systmp 40700\n"
         "x/other/temp 40700\n"},
        {"a file put into the home", false, true, "x 40700\nx/home 40700\nx/home/theirs 100600\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        demoagent::HeldFolders held;
        ASSERT_EQ(demoagent::MakeKeptHome(base + "/x/home", held), "");
        demoagent::ForgetFolders();
        // What the run's jobs write into the home's folders is its own.
        ASSERT_TRUE(WriteFile(base + "/x/home/registry/Base", 0600));
        demoagent::HeldFolders other;
        if (c.besideHome) {
            ASSERT_EQ(demoagent::MakeKeptHome(base + "/x/other", other), "");
            demoagent::ForgetFolders();
            ASSERT_TRUE(WriteFile(base + "/x/other/registry/Base", 0600));
        }
        if (c.intoHome) {
            ASSERT_TRUE(WriteFile(base + "/x/home/theirs", 0600));
        }
        demoagent::RemoveMade(held);
        EXPECT_EQ(Listing(base), c.leftBelow);
        std::filesystem::remove_all(base + "/x");
    }
}

// A run's private folder is "ora_demo." and six random letters or digits,
// which nobody foresees: over many folders every place of the random part
// takes every letter and digit. Each is made owner-only and taken away again.
TEST_F(DemoFoldersTest, APrivateFoldersNameEndsInSixRandomCharacters)
{
    const std::string base = TempDir() + "/private";
    MakeDir(base, 0700);
    const std::string prefix = base + "/ora_demo.";
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t randomLength = 6;
    // Each place misses one of its 62 values in 2000 names about once in 10^12.
    const int folders = 2000;
    std::vector<std::set<char>> seen(randomLength);
    for (int i = 0; i < folders; ++i) {
        demoagent::HeldFolders held;
        std::string path;
        ASSERT_EQ(demoagent::MakePrivateFolder(base, path, held), "");
        ASSERT_EQ(path.size(), prefix.size() + randomLength) << path;
        ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
        const std::string random = path.substr(prefix.size());
        ASSERT_EQ(random.find_first_not_of(alphabet), std::string::npos) << path;
        for (size_t at = 0; at < randomLength; ++at)
            seen[at].insert(random[at]);
        if (i == 0) {
            EXPECT_EQ(Listing(base), "ora_demo." + random + " 40700\n");
        }
        demoagent::RemoveMade(held);
        ASSERT_FALSE(Exists(path));
    }
    for (size_t at = 0; at < randomLength; ++at)
        EXPECT_EQ(seen[at].size(), alphabet.size()) << "place " << at;
}

// A home whose folders' names the jobs' buffers would not hold is refused
// before anything is made, naming the bound; one at the bound is set up.
TEST_F(DemoFoldersTest, AHomeLongerThanTheJobsTakeIsRefused)
{
    const std::string base = TempDir() + "/long";
    MakeDir(base, 0700);
    const std::string atBound = LongName(base, demoagent::MaxHomeLength());
    const std::string beyond = LongName(base, demoagent::MaxHomeLength() + 1);
    demoagent::HeldFolders refused;
    EXPECT_EQ(demoagent::MakeFolders(beyond, false, refused),
              "the folder's name is " + std::to_string(beyond.size()) + " bytes long, more than the " +
                  std::to_string(demoagent::MaxHomeLength()) + " the jobs' buffers hold");
    EXPECT_EQ(Listing(base), "");
    demoagent::HeldFolders held;
    EXPECT_EQ(demoagent::MakeFolders(atBound, false, held), "");
    EXPECT_TRUE(Exists(atBound + "/registry"));
    // The READMEs give the bound.
    for (const char* readme : {c_demoHomeReadme, c_demoFormatReadme}) {
        SCOPED_TRACE(readme);
        std::ifstream in(readme);
        std::string text;
        for (std::string word; in >> word;)
            text += word + " ";
        EXPECT_THAT(text, ::testing::HasSubstr(" " + std::to_string(demoagent::MaxHomeLength()) + " bytes"));
    }
}

// The longest home the demo takes runs every job of its scenario with the
// agent's debug switch on, under which start-up reads the folders' names
// into its smallest buffers.
TEST_F(DemoFoldersTest, EveryJobRunsInTheLongestHome)
{
    const std::string debugOn = TempDir() + "/debug.scenario";
    {
        std::ofstream out(debugOn);
        out << "[localconfig]\nOracleAgent/" << demoagent::c_debugValue << " = Y\n";
    }
    const std::string base = TempDir() + "/long";
    MakeDir(base, 0700);
    const std::string home = LongName(base, demoagent::MaxHomeLength());
    ASSERT_EQ(home.size(), demoagent::MaxHomeLength());
    const struct {
        const char* job;
        wholejob::Agent agent;
    } jobs[] = {{"backup", wholejob::Agent::Newer},
                {"restore", wholejob::Agent::Newer},
                {"legacy-backup", wholejob::Agent::Older}};
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.job);
        ASSERT_TRUE(wholejob::MakeFolders(home));
        ASSERT_EQ(wholejob::Load({c_demoHomeScenario, debugOn}), "");
        const wholejob::ScenarioJob* job = wholejob::Find(j.job);
        ASSERT_NE(job, nullptr);
        const SweepOutcome outcome = wholejob::Run(*job, j.agent);
        EXPECT_FALSE(outcome.failed) << outcome.state;
    }
}

}  // namespace
