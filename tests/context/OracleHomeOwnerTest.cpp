#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "context/OracleHomeOwner.h"
#include "event/EvEvent.h"
#include "host/HostUsers.h"
#include "sim/CallNames.h"
#include "sim/SimFileOwners.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"

namespace {

const mode_t c_executableMode = 0755;
// A user of every host that is not the test's Oracle user.
const char* const c_otherUser = "nobody";

class OracleHomeOwnerTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_home = TempDir() + "/home";
        ASSERT_TRUE(std::filesystem::create_directories(m_home + "/bin"));
        ASSERT_TRUE(TestOracleUser::Give(m_home, c_executableMode));
        m_executable = m_home + "/bin/oracle";
        std::ofstream(m_executable) << "";
        ASSERT_TRUE(TestOracleUser::Give(m_executable, c_executableMode));
    }

    // The owner found for `path`, or "" with the failure's text in `failure`.
    std::string Owner(const std::string& path, std::string& failure)
    {
        std::string owner = "preset";
        const CXqError error = OracleHomeOwner::Find(&m_event, path, owner);
        failure = error.IsError() ? error.AsString() : "";
        EXPECT_EQ(error.IsError(), owner.empty()) << failure;
        return owner;
    }

    EvEvent m_event;
    std::string m_home;
    std::string m_executable;
};

TEST_F(OracleHomeOwnerTest, TheOwnerOfTheFileOrFolderAPathPlainlyNames)
{
    std::string failure;
    EXPECT_EQ(Owner(m_executable, failure), TestOracleUser::Name()) << failure;
    EXPECT_EQ(Owner(m_home, failure), TestOracleUser::Name()) << failure;
    EXPECT_EQ(Owner(TempDir() + "//home/./bin/oracle", failure), TestOracleUser::Name()) << failure;
}

// The path comes from the server or a restore task: what it names must be
// what it plainly says, and a link there would name the owner of whatever it
// points to, another user's file or root's.
TEST_F(OracleHomeOwnerTest, NoLinkNoPathThatIsNotPlainAndNeverRoot)
{
    const std::string foreign = TempDir() + "/foreign";
    std::ofstream(foreign) << "";
    ASSERT_TRUE(TestOracleUser::Give(foreign, c_executableMode));
    const std::string link = m_home + "/bin/linked";
    ASSERT_EQ(::symlink(foreign.c_str(), link.c_str()), 0);
    const std::string rootsFile = TempDir() + "/roots";
    std::ofstream(rootsFile) << "";
    // Another user's home, reached through a folder that is a link to it:
    // whoever owns a folder on the named path could plant one.
    HostUser other;
    ASSERT_TRUE(HostUsers::ByName(c_otherUser, other));
    const std::string othersHome = TempDir() + "/others";
    ASSERT_TRUE(std::filesystem::create_directories(othersHome + "/bin"));
    std::ofstream(othersHome + "/bin/oracle") << "";
    for (const std::string& path : {othersHome, othersHome + "/bin", othersHome + "/bin/oracle"}) {
        if (TestOracleUser::Privileged()) {
            ASSERT_EQ(::chown(path.c_str(), other.uid, other.gid), 0);
        }
    }
    const std::string linkedHome = TempDir() + "/linked_home";
    ASSERT_EQ(::symlink(othersHome.c_str(), linkedHome.c_str()), 0);
    const struct {
        const char* what;
        std::string path;
        bool owned;    // root's when the test runs as root
        bool reaches;  // the platform is asked for the owner
        const char* failure;
    } cases[] = {
        {"a link to another user's file", link, false, true,
         "is reached through a link, whose owner names no Oracle OS user"},
        {"a folder on the way that is a link to another user's", linkedHome + "/bin/oracle", false, true,
         "is reached through a link, whose owner names no Oracle OS user"},
        {"the agent's memory layout", "/proc/" + std::to_string(::getpid()) + "/maps", false, true,
         "kernel's process or system tables"},
        {"a relative path", "home/bin/oracle", false, false, "is not an absolute path"},
        {"a climb", m_home + "/../home/bin/oracle", false, false, "climbs out of a folder"},
        {"a line break", m_executable + "\nforged", false, false, "holds a control character"},
        {"nothing under the name", m_home + "/bin/none", false, true, "No such file or directory"},
        {"a file of root's", rootsFile, true, true, "belongs to root, which is no Oracle OS user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owned && !TestOracleUser::Privileged())
            continue;
        Sim().Reset();
        std::string failure;
        EXPECT_EQ(Owner(c.path, failure), "");
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
        EXPECT_EQ(Sim().Count(call::TavDBAgentsCommonUtils::GetFileOwner), c.reaches ? 1u : 0u);
    }
}

// The platform reads the path on its own, before the entry is held: when it
// names another owner than that of the entry held, the path led elsewhere
// meanwhile, and neither answer is taken.
TEST_F(OracleHomeOwnerTest, APlatformAnswerNamingAnotherOwnerIsRefused)
{
    const std::string ownName = TestOracleUser::Name();
    const struct {
        const char* what;
        std::string platformOwner;
    } cases[] = {
        {"another user of the host", ownName == "daemon" ? "bin" : "daemon"},
        {"root", "root"},
        {"no user of the host", "oranosuchuser"},
        {"the name with more after it", ownName + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        sim::FileOwners().Answer(m_executable, c.platformOwner);
        std::string failure;
        EXPECT_EQ(Owner(m_executable, failure), "");
        EXPECT_NE(failure.find("was replaced while its owner was read"), std::string::npos) << failure;
    }
    // The same answer as the entry's owner is taken.
    Sim().Reset();
    sim::FileOwners().Answer(m_executable, ownName);
    std::string failure;
    EXPECT_EQ(Owner(m_executable, failure), ownName) << failure;
}

TEST_F(OracleHomeOwnerTest, AFailedOwnerLookupNamesNoOwner)
{
    Sim().Fail(call::TavDBAgentsCommonUtils::GetFileOwner, 1);
    std::string failure;
    EXPECT_EQ(Owner(m_executable, failure), "");
    EXPECT_NE(failure.find("could not be read"), std::string::npos) << failure;
}

}  // namespace
