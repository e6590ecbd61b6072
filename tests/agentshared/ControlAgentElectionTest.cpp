#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "agentshared/ControlAgentLink.h"
#include "tests/support/SimFixture.h"

namespace {

// The mode peers give the lock, and the umask most processes run with.
const mode_t c_peerLockMode = ControlAgentLink::c_lockFileMode;
const mode_t c_usualUmask = 022;

class ControlAgentElectionTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_saved = ::umask(c_usualUmask);
        m_lock = TempDir() + "/KY_COMMANDID_ORCL_DATA_4711";
    }
    void TearDown() override
    {
        ::umask(m_saved);
        SimFixture::TearDown();
    }
    mode_t LockMode() const
    {
        struct stat info {};
        EXPECT_EQ(::lstat(m_lock.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    std::string m_lock;
    mode_t m_saved = 0;
};

// The lock a channel makes is the one its peers expect, and the lock a peer
// left is taken as the session's lock.
TEST_F(ControlAgentElectionTest, TheLockHasThePeersModeEitherWay)
{
    int error = -1;
    std::string refusal;
    EXPECT_EQ(ControlAgentLink::Elect(m_lock, error, refusal), ControlAgentLink::eStarter) << refusal;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(LockMode(), c_peerLockMode);

    // A peer's lock: made by another channel of the session with its mode.
    ASSERT_EQ(::unlink(m_lock.c_str()), 0);
    const int fd = ::open(m_lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, c_peerLockMode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, c_peerLockMode), 0);
    ::close(fd);
    EXPECT_EQ(ControlAgentLink::Elect(m_lock, error, refusal), ControlAgentLink::eLockExists) << refusal;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(LockMode(), c_peerLockMode);
}

}  // namespace
