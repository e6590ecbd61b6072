#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "agentshared/SapPhaseReport.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitingFifoWriter.h"

namespace {

// A user id that is not the test's own: BR*Tools' files belong to the SAP
// system's user.
const uid_t c_sapUserUid = 65534;

class SapLineCountTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_lines = TempDir() + "/lines";
        std::ofstream(m_lines) << "a\nb\n";
    }
    long long Count(const std::string& path) const { return SapPhaseReport::CountLines(path.c_str()); }

    std::string m_lines;
};

// The count reads only a regular file that the path plainly names; whatever
// else it names counts as a file that cannot be opened.
TEST_F(SapLineCountTest, CountsOnlyARegularFileThePathPlainlyNames)
{
    const struct {
        const char* what;
        std::function<std::string()> make;
        long long expected;
    } cases[] = {
        {"a plain path", [this] { return m_lines; }, 2},
        {"a file of the SAP system's user",
         [this] {
             EXPECT_EQ(::chown(m_lines.c_str(), c_sapUserUid, static_cast<gid_t>(-1)), 0);
             return m_lines;
         },
         2},
        {"a link to the file",
         [this] {
             const std::string link = TempDir() + "/link";
             EXPECT_EQ(::symlink(m_lines.c_str(), link.c_str()), 0);
             return link;
         },
         0},
        {"a link on the way",
         [this] {
             const std::string link = TempDir() + "/folder";
             EXPECT_EQ(::symlink(TempDir().c_str(), link.c_str()), 0);
             return link + "/lines";
         },
         0},
        {"a relative path", [] { return std::string("lines"); }, 0},
        {"a folder", [this] { return TempDir(); }, 0},
        {"a device", [] { return std::string("/dev/null"); }, 0},
        {"nothing", [this] { return TempDir() + "/missing"; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Count(c.make()), c.expected);
    }
    EXPECT_EQ(SapPhaseReport::CountLines(nullptr), 0);
}

// A pipe would keep the phase from starting until somebody writes to it; its
// waiting writer is not released either.
TEST_F(SapLineCountTest, APipeIsNotOpened)
{
    WaitingFifoWriter writer(TempDir() + "/pipe");
    ASSERT_TRUE(writer.WaitUntilWaiting());
    EXPECT_EQ(Count(TempDir() + "/pipe"), 0);
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_TRUE(writer.ReleaseNow());
}

}  // namespace
