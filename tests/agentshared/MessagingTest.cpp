// Typed messages on the Varnhub server's and the requesting agent's
// connections: both agents send, receive and fail alike, each under its own
// log tags.
#include <cstring>
#include <string>

#include "common/OraRmanLog_t.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"
#include "tests/agentshared/BothAgents.h"

namespace {

// The server name installed on every agent; the attach test expects it as the attach call's first
// argument and in the attach log line.
const char* const c_serverName = "vh-job.example.com";

// Names the job's Varnhub server to an agent of the kind.
template <class Kind>
struct MessagingOf;

// The newer agent's server name is its context's.
template <>
struct MessagingOf<NewerAgent> {
    // Empty because the newer agent's tags carry no class-name prefix, so `HasTagged(..., true)`
    // looks for the bare tag for this kind.
    static constexpr const char* c_tagClass = "";
    static void ForServer(TestAgent& agent, EvEvent& event, const char* serverName)
    {
        // A fresh context describing a backup job replaces the agent's context through `reset`, so
        // each call starts from a new job.
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup);
        context->SetVHName(serverName);
        agent.m_context.reset(context);
    }
};

// The older agent's is its own command-line member.
template <>
struct MessagingOf<OlderAgent> {
    // Prefix the older agent puts before its method tags: with `classTag`, "::SendMsgToVH" is
    // looked for as "OraAgentBase::SendMsgToVH".
    static constexpr const char* c_tagClass = "OraAgentBase";
    static void ForServer(TestLegacyAgent& agent, EvEvent& event, const char* serverName)
    {
        agent.SetEvent(&event);
        std::strcpy(agent.m_initArgs.serverName, serverName);
    }
};

template <class Kind>
class MessagingTest : public BothAgentsFixture<Kind> {
protected:
    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        // The base SetUp runs first, so the agent and event already exist when the server name is
        // installed.
        MessagingOf<Kind>::ForServer(this->agent, this->event, c_serverName);
    }
    // A line logged under the tag, `classTag` prefixed with the agent's class
    // name where that agent's tags carry one.
    bool HasTagged(const std::string& tag, const std::string& fragment, bool classTag = false)
    {
        // The tag must match exactly and the fragment only as a substring. For example,
        // "::ConnectToVarnhub" with `classTag` matches "OraAgentBase::ConnectToVarnhub" on the
        // older agent and "::ConnectToVarnhub" on the newer one.
        const std::string full = (classTag ? std::string(MessagingOf<Kind>::c_tagClass) : std::string()) + tag;
        for (const auto& line : this->Sim().Logs())
            if (line.tag == full && line.text.find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

TYPED_TEST_SUITE(MessagingTest, BothAgents, AgentKindName);

TYPED_TEST(MessagingTest, AbsentConnectionsAnswerZero)
{
    auto& agent = this->agent;
    OraRmanLog_t log;
    kysDatabuf_v2 buffer;
    // The buffer's storage is the stack record, sized exactly to it.
    buffer.setExternalBuffer(&log, sizeof(log));
    uint64_t type = 0;
    bool received = true;
    // No connection was made, so every send, receive and free answers 0 and nothing reaches
    // SendXDRMessage.
    EXPECT_EQ(agent.SendMsgToVH(c_typeWithoutRecord), 0);
    EXPECT_EQ(agent.SendMsgToOA(ORA_MSG_RMAN_LOG_1), 0);
    EXPECT_EQ(agent.SendMsgToVH(ORA_MSG_RMAN_LOG_2, buffer), 0);
    EXPECT_EQ(agent.SendMsgToOA(ORA_MSG_RMAN_LOG_1, buffer), 0);
    EXPECT_EQ(agent.RecvMsgFromVH(type, buffer, 1, received), 0);
    EXPECT_FALSE(received);
    // Set back to true so that the next check shows RecvMsgFromOA clears it itself.
    received = true;
    EXPECT_EQ(agent.RecvMsgFromOA(type, buffer, 1, received), 0);
    EXPECT_FALSE(received);
    EXPECT_EQ(agent.freeReceivedMessageVH(type, buffer), 0);
    EXPECT_EQ(agent.freeReceivedMessageOA(type, buffer), 0);
    EXPECT_EQ(agent.SendBrowseErrToOA(942, "ORA-00942"), 0);
    // The absence of a connection is not recorded as an error.
    EXPECT_STREQ(agent.m_firstErr, "");
    EXPECT_EQ(this->Sim().Count(sim::call::CKyNetwork::SendXDRMessage), 0u);
    EXPECT_TRUE(this->HasTagged("::SendMsgToVH", "To Varnhub msgType=", true));
    // The send to the other agent and the browse error are logged under bare tags for both kinds.
    EXPECT_TRUE(this->HasTagged("::SendMsgToOA", "To Ora Agent msgType="));
    EXPECT_TRUE(this->HasTagged("::SendBrowseErrToOA", "SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR,942)..."));
}

TYPED_TEST(MessagingTest, AttachesToTheJobsServerAndLogsIt)
{
    ASSERT_EQ(this->agent.ConnectToVarnhub(0), 0);
    const auto attach = this->Sim().CallsTo(sim::call::CKyNetwork::Attach_RemotePostMessage);
    ASSERT_EQ(attach.size(), 1u);
    // The attach is made to the server name installed in SetUp.
    EXPECT_EQ(attach[0].args[0], c_serverName);
    EXPECT_TRUE(
        this->HasTagged("::ConnectToVarnhub", std::string("varnhubAttach-> VarnhubName=") + c_serverName, true));
    EXPECT_EQ(this->agent.SendMsgToVH(c_typeWithoutRecord), 0);
    // The message type reaches SendXDRMessage as its hex text.
    EXPECT_EQ(this->Sim().CallsTo(sim::call::CKyNetwork::SendXDRMessage).at(0).args.at(0),
              sim::Hex(c_typeWithoutRecord));
}

TYPED_TEST(MessagingTest, FailedAttachKeepsTheConnectionWhoseSendsFail)
{
    auto& agent = this->agent;
    this->Sim().Fail(sim::call::CKyNetwork::Attach_RemotePostMessage);
    // A failed attach answers -1 but leaves the connection object in place; `rfind(prefix, 0) ==
    // 0` is a starts-with check on the first error.
    EXPECT_EQ(agent.ConnectToVarnhub(0), -1);
    EXPECT_NE(agent.m_kysVH, nullptr);
    EXPECT_EQ(std::string(agent.m_firstErr).rfind("attach to VH failed with error ", 0), 0u) << agent.m_firstErr;
    EXPECT_TRUE(this->HasTagged("::ConnectToVarnhub", "attach to VH failed with error ", true));
    // Sends on the unattached connection fail; the first error stays.
    EXPECT_EQ(agent.SendMsgToVH(c_typeWithoutRecord), -1);
    // The send failure's tag is "::SendMsgTo" without a class prefix for either kind.
    EXPECT_TRUE(this->HasTagged("::SendMsgTo", "SendXDRMessage failed with error "));
    // The later send failure does not replace the first error.
    EXPECT_EQ(std::string(agent.m_firstErr).rfind("attach to VH failed", 0), 0u);

    typename TypeParam::Agent other;
    MessagingOf<TypeParam>::ForServer(other, this->event, c_serverName);
    // This second agent holds a connection object that was never attached.
    other.m_kysVH = new CKyNetwork();
    OraRmanLog_t log;
    kysDatabuf_v2 buffer;
    buffer.setExternalBuffer(&log, sizeof(log));
    uint64_t type = 0;
    // An earlier answer does not stand.
    bool received = true;
    // A connection that was never attached cannot receive.
    EXPECT_EQ(other.RecvMsgFromVH(type, buffer, 1, received), -1);
    EXPECT_FALSE(received);
    EXPECT_EQ(std::string(other.m_firstErr).rfind("ReceiveXDRMessage failed with error ", 0), 0u) << other.m_firstErr;
    // Unlike the send failure, the receive failure's tag carries the class prefix on the older
    // agent.
    EXPECT_TRUE(this->HasTagged("::RecvMsgFrom", "ReceiveXDRMessage failed with error ", true));
}

}  // namespace
