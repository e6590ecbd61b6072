// The home's orabase utility runs with the Oracle user's rights only and
// within bounds; what its surroundings hold (session, descriptors,
// capabilities) is the process runner's, tested in HostProcessTest.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "agent/OraBaseUtility.h"
#include "host/HostProcess.h"
#include "host/HostUsers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/UserDatabaseOverlay.h"

namespace {

// The longest path the system names: PATH_MAX counts its NUL.
const size_t c_longestPath = PATH_MAX - 1;
const std::chrono::milliseconds c_childLimit(20000);

class OraBaseUtilityTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // The Oracle user must reach the fake home.
        ::chmod(TempDir().c_str(), 0755);
        m_home = TempDir() + "/oracle";
        ::mkdir(m_home.c_str(), 0755);
        ::mkdir((m_home + "/bin").c_str(), 0755);
    }
    void WriteUtility(const std::string& script)
    {
        const std::string path = OraBaseUtility::Path(m_home);
        std::ofstream(path) << script;
        ::chmod(path.c_str(), 0755);
    }
    // A utility that prints a path of `length` bytes and a line end.
    void WritePathOf(size_t length)
    {
        WriteUtility("#!/bin/sh\nhead -c " + std::to_string(length) + " /dev/zero | tr '\\0' a; printf '\\r\\n'\n");
    }

    std::string m_home;
};

// One path is what the caller uses: the longest one is taken whole, a longer
// output or one without end is refused and not kept.
TEST_F(OraBaseUtilityTest, OutputIsBoundedToOnePath)
{
    const std::string user = TestOracleUser::Name();
    std::string output;
    std::string error;
    WritePathOf(c_longestPath);
    ASSERT_EQ(OraBaseUtility::Run(m_home, user, output, error), 0) << error;
    EXPECT_EQ(output, std::string(c_longestPath, 'a') + "\r\n");

    WritePathOf(c_longestPath + 1);
    EXPECT_EQ(OraBaseUtility::Run(m_home, user, output, error), HostProcess::c_notRun);
    EXPECT_EQ(error, HostProcess::c_outputTooLong);

    WriteUtility("#!/bin/sh\nexec yes /u01/app/base\n");
    const ChildResult endless = RunInChild(
        [&](ChildChannel& say) {
            std::string out;
            std::string err;
            const int rc = OraBaseUtility::Run(m_home, user, out, err);
            say.Say(std::to_string(rc) + " " + err + (out.size() <= c_longestPath + 2 ? "" : " kept all"));
            return 0;
        },
        c_childLimit);
    EXPECT_FALSE(endless.timedOut);
    EXPECT_EQ(endless.output, std::to_string(HostProcess::c_notRun) + " " + HostProcess::c_outputTooLong);
}

// An Oracle user whose primary or other group is root's would run the home's
// code with group 0; a name with a NUL inside would run it as the user the
// part before the NUL names.
TEST_F(OraBaseUtilityTest, RefusesAUserThatWouldLendRootsGroupOrAnotherName)
{
    if (!HostUsers::IsPrivileged())
        GTEST_SKIP() << "the utility runs as another user only in a privileged process";
    WriteUtility("#!/bin/sh\necho /u01/app/base\n");
    const std::string folder = TempDir();
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            std::string why;
            if (!UserDatabaseOverlay::AddRootGroupUsers(folder, why)) {
                say.Say(why);
                return 1;
            }
            const struct {
                std::string name;
                const char* says;
            } cases[] = {
                {UserDatabaseOverlay::c_primaryInRootsGroup, "root's group"},
                {UserDatabaseOverlay::c_memberOfRootsGroup, "root's group"},
                {std::string(TestOracleUser::Name()).append(1, '\0').append("x"), "unknown"},
            };
            for (const auto& c : cases) {
                std::string out;
                std::string err;
                const int rc = OraBaseUtility::Run(m_home, c.name, out, err);
                const bool refused = rc == HostProcess::c_notRun && err.find(c.says) != std::string::npos;
                say.Say(refused ? "refused|" : "rc " + std::to_string(rc) + " " + err + "|");
            }
            return 0;
        },
        c_childLimit);
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, "refused|refused|refused|");
}

// The utility's library path names the home's lib64 and lib only when the
// loader reads the home as that one folder: a home holding ":" or ";" would
// split into entries, one of them a folder another user chose; one holding
// $ORIGIN, $LIB or $PLATFORM (or ${ORIGIN}, ...) would be replaced by another
// folder; one holding a control byte is no folder the list can name. Each runs
// the utility with an empty path, and the reason is there for the caller's
// line; a relative or empty home runs nothing.
TEST_F(OraBaseUtilityTest, LibraryPathNamesOnlyAHomeThatIsOneFolder)
{
    const std::string user = TestOracleUser::Name();
    const std::string plain = m_home;
    const std::string dir = TempDir();
    const struct {
        const char* name;
        std::string home;
        std::string seen;  // "not run": refused before it runs
        const char* why;   // what the reason names; null: none
    } cases[] = {
        {"one folder", plain, plain + "/lib64:" + plain + "/lib", nullptr},
        {"holding a $ the loader leaves as written", dir + "/db$ORIGIN_2$x",
         dir + "/db$ORIGIN_2$x/lib64:" + dir + "/db$ORIGIN_2$x/lib", nullptr},
        {"holding a colon", dir + "/db:" + dir + "/theirs", "", "\":\""},
        {"holding a semicolon", dir + "/db;" + dir + "/theirs", "", "\";\""},
        {"holding a semicolon before a relative folder", dir + "/db;lib", "", "\";\""},
        {"holding $ORIGIN", dir + "/$ORIGIN/db", "", "$ORIGIN"},
        {"holding ${ORIGIN}", dir + "/db${ORIGIN}", "", "$ORIGIN"},
        {"holding $LIB", dir + "/db/$LIB", "", "$LIB"},
        {"holding $PLATFORM", dir + "/db/$PLATFORM/x", "", "$PLATFORM"},
        {"holding a newline", dir + "/db\n" + dir + "/theirs", "", "control byte"},
        {"holding DEL", dir + "/db\x7f", "", "control byte"},
        {"relative", "oracle", "not run", "not an absolute path"},
        {"empty", "", "not run", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* const why = OraBaseUtility::LibraryPathRefusal(c.home);
        if (c.why)
            EXPECT_NE(std::string(why ? why : "").find(c.why), std::string::npos) << (why ? why : "no reason");
        else
            EXPECT_EQ(why, nullptr) << why;
        if (c.seen == "not run") {
            std::string output;
            std::string error;
            EXPECT_EQ(OraBaseUtility::Run(c.home, user, output, error), HostProcess::c_notRun);
            continue;
        }
        m_home = c.home;
        const std::string bin = m_home + "/bin";
        for (size_t slash = bin.find('/', 1);; slash = bin.find('/', slash + 1)) {
            ::mkdir(bin.substr(0, slash).c_str(), 0755);
            if (slash == std::string::npos)
                break;
        }
        WriteUtility("#!/bin/sh\nprintf '%s|' \"${LD_LIBRARY_PATH-unset}\"\n");
        std::string output;
        std::string error;
        ASSERT_EQ(OraBaseUtility::Run(m_home, user, output, error), 0) << error;
        EXPECT_EQ(output, c.seen + "|");
    }
}

}  // namespace
