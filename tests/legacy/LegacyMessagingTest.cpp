/*
 * Tests the older agent's messaging to the Varnhub server and to the Oracle agent. It covers
 * sends, receives and frees when no connection exists, attaching to the server named in the init
 * arguments, and how failures become first errors. HasTagged searches the simulated log for a line
 * with a given tag that holds a fragment, so checks can tell the older agent's tags apart. Tests
 * use the fixture's agent; one also builds a second agent with a connection object that was never
 * attached.
 */
#include <string>

#include "common/OraRmanLog_t.h"
#include "legacy/LegacyTestSupport.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"

// The older agent's messaging is the newer agent's on its own members: these
// cases hold what differs (tags, the server name it attaches to, the release
// of the Varnhub connection) and that its failures are its first errors.
namespace {

// A message type sent with no record; once attached, it reaches SendXDRMessage as the text
// "0x12000030".
const uint64_t c_typeWithoutRecord = 0x12000030;

class LegacyMessagingTest : public LegacyFixture {
protected:
    // True when any log line's tag equals `tag` exactly and its text contains `fragment`.
    bool HasTagged(const std::string& tag, const std::string& fragment)
    {
        for (const auto& line : Sim().Logs())
            if (line.tag == tag && line.text.find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(LegacyMessagingTest, AbsentConnectionsAnswerZero)
{
    OraRmanLog_t log;
    kysDatabuf_v2 buffer;
    // The buffer points at a stack OraRmanLog_t, so a receive would have room for one such record.
    buffer.setExternalBuffer(&log, sizeof(log));
    uint64_t type = 0;
    bool received = true;
    // With no connection, every send, receive and free answers 0, no XDR send is made, and no
    // first error is recorded.
    EXPECT_EQ(agent.SendMsgToVH(c_typeWithoutRecord), 0);
    EXPECT_EQ(agent.SendMsgToOA(ORA_MSG_RMAN_LOG_1), 0);
    EXPECT_EQ(agent.SendMsgToVH(ORA_MSG_RMAN_LOG_2, buffer), 0);
    EXPECT_EQ(agent.SendMsgToOA(ORA_MSG_RMAN_LOG_2, buffer), 0);
    EXPECT_EQ(agent.RecvMsgFromVH(type, buffer, 1, received), 0);
    EXPECT_FALSE(received);
    // Reset to true so the next check shows the Oracle-agent receive clearing it too.
    received = true;
    EXPECT_EQ(agent.RecvMsgFromOA(type, buffer, 1, received), 0);
    EXPECT_FALSE(received);
    EXPECT_EQ(agent.freeReceivedMessageVH(type, buffer), 0);
    EXPECT_EQ(agent.freeReceivedMessageOA(type, buffer), 0);
    EXPECT_EQ(agent.SendBrowseErrToOA(942, "ORA-00942"), 0);
    EXPECT_STREQ(agent.m_firstErr, "");
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::SendXDRMessage), 0u);
    EXPECT_TRUE(HasTagged("OraAgentBase::SendMsgToVH", "To Varnhub msgType="));
    EXPECT_TRUE(HasTagged("::SendMsgToOA", "To Ora Agent msgType="));
    EXPECT_TRUE(HasTagged("::SendBrowseErrToOA", "SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR,942)..."));
}

TEST_F(LegacyMessagingTest, AttachesToItsOwnServerNameAndLogsIt)
{
    std::strcpy(agent.m_initArgs.serverName, "vh-legacy.example.com");
    ASSERT_EQ(agent.ConnectToVarnhub(0), 0);
    // Exactly one attach, with the server name from the init arguments as its first argument.
    const auto attach = Sim().CallsTo(sim::call::CKyNetwork::Attach_RemotePostMessage);
    ASSERT_EQ(attach.size(), 1u);
    EXPECT_EQ(attach[0].args[0], "vh-legacy.example.com");
    EXPECT_TRUE(HasTagged("OraAgentBase::ConnectToVarnhub", "varnhubAttach-> VarnhubName=vh-legacy.example.com"));
    EXPECT_EQ(agent.SendMsgToVH(c_typeWithoutRecord), 0);
    EXPECT_EQ(Sim().CallsTo(sim::call::CKyNetwork::SendXDRMessage).at(0).args.at(0), "0x12000030");

    // Unlike the newer agent's, the connection goes with Finalize.
    agent.Finalize(false);
    EXPECT_EQ(agent.m_kysVH, nullptr);
}

TEST_F(LegacyMessagingTest, FailuresAreFirstErrorsUnderTheOlderTags)
{
    std::strcpy(agent.m_initArgs.serverName, "vh.example.com");
    Sim().Fail(sim::call::CKyNetwork::Attach_RemotePostMessage);
    EXPECT_EQ(agent.ConnectToVarnhub(0), -1);
    // A failed attach keeps the connection object; only the first error and the log record the
    // failure.
    EXPECT_NE(agent.m_kysVH, nullptr);
    EXPECT_EQ(std::string(agent.m_firstErr).rfind("attach to VH failed with error ", 0), 0u) << agent.m_firstErr;
    EXPECT_TRUE(HasTagged("OraAgentBase::ConnectToVarnhub", "attach to VH failed with error "));
    // Sends on the unattached connection fail; the first error stays.
    EXPECT_EQ(agent.SendMsgToVH(c_typeWithoutRecord), -1);
    EXPECT_TRUE(HasTagged("::SendMsgTo", "SendXDRMessage failed with error "));
    EXPECT_EQ(std::string(agent.m_firstErr).rfind("attach to VH failed", 0), 0u);

    TestLegacyAgent other;
    other.SetEvent(&event);
    // A connection the test creates and never attaches, so the receive below reaches
    // ReceiveXDRMessage and fails.
    other.m_kysVH = new CKyNetwork();
    OraRmanLog_t log;
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&log, sizeof(log));
    uint64_t type = 0;
    bool received = false;
    // A connection that was never attached cannot receive.
    EXPECT_EQ(other.RecvMsgFromVH(type, buffer, 1, received), -1);
    EXPECT_EQ(std::string(other.m_firstErr).rfind("ReceiveXDRMessage failed with error ", 0), 0u) << other.m_firstErr;
    EXPECT_TRUE(HasTagged("OraAgentBase::RecvMsgFrom", "ReceiveXDRMessage failed with error "));
}

}  // namespace
