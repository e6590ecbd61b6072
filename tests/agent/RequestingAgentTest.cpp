// The newer agent's session with the requesting agent, which only it ends
// itself (DisconnectFromRequester). What both agents share of messaging is in
// agentshared/MessagingTest.
#include <cstdlib>
#include <string>

#include "agentshared/RequesterSession.h"
#include "common/OraBrowseErr_t.h"
#include "common/OraRmanLog_t.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

// C shortens OraBaseContext, so job-mode flags read as C::eJmBackup.
typedef OraBaseContext C;

const char* const c_service = "requesting_agent";
// Bounds, in seconds, each attach, accept, send and receive on both sides, so a stalled peer
// cannot hang a test.
const int c_peerWaitSec = 10;
const int64_t c_oraErrorCode = 942;
const char* const c_browseText = "ORA-00942: table or view does not exist";

// The child and the test both format types through this one helper, so the strings WaitFor
// compares match byte for byte.
std::string Hex(uint64_t value) { return sim::Hex(value); }

class RequestingAgentTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        UseFolder("ORA_RUN_DIR", "run");
        GiveContext(agent, C::eJmBackup);
        Ctx(agent).SetVHName("vh.example.com");
    }
    void TearDown() override
    {
        // Unset before the fixture's teardown so later tests do not inherit this test's run
        // folder.
        unsetenv("ORA_RUN_DIR");
        AgentFixture::TearDown();
    }

    // Attaches the agent to the requesting agent's service, as the executable does.
    void AttachToRequester()
    {
        // Call only after the child has said "listening", so the service exists when the attach
        // looks for it.
        agent.m_kysOA = new CKyNetwork();
        ASSERT_FALSE(agent.m_kysOA->Attach_RemoteService("localhost", c_service, nullptr, c_peerWaitSec).IsError());
    }

    TestAgent agent;
};

// The requesting agent: reads what the agent sends and says it, answers with
// the messages the test expects back, then waits for the agent to leave.
int RequestingAgent(ChildChannel& say)
{
    CKyNetwork listener;
    CKyNetwork session;
    // Each failing step returns its own code, 1 to 5, so the child's exit status shows where it
    // stopped; 0 means every send went out.
    if (listener.Listen(c_service, CSessionPort(), 0).IsError())
        return 1;
    say.Say("listening\n");
    if (listener.Accept(&session, c_peerWaitSec).IsError() || session.ReplyAttach(c_peerWaitSec).IsError())
        return 2;
    // Three turns, one for each send the test makes, in its order: the browse error, RMAN log 2,
    // then the type without a record.
    for (int i = 0; i < 3; ++i) {
        unsigned char record[64] = {};
        kysDatabuf_v2 in;
        in.setExternalBuffer(record, sizeof(record));
        uint64_t type = 0;
        kysHostProtocolHeader header;
        if (session.ReceiveXDRMessage(type, in, header, 0, c_peerWaitSec).IsError())
            return 3;
        if (type == ORA_MSG_BROWSE_FAILED_ERR) {
            // A browse-failure record is read straight from the bytes handed to in, so its code
            // and text can be echoed for the test to compare.
            const OraBrowseErr_t* err = reinterpret_cast<const OraBrowseErr_t*>(record);
            say.Say("browse " + std::to_string(err->m_oraErrorCode) + " " + err->m_errorText + "\n");
        } else {
            say.Say("got " + Hex(type) + " bytes " + std::to_string(header.payloadLength) + "\n");
        }
        // Each message is freed before the next receive reuses the names.
        session.FreeReceivedMessage(type, in);
    }
    OraRmanLog_t log;
    kysDatabuf_v2 out;
    out.setExternalBuffer(&log, sizeof(log));
    if (session.SendXDRMessage(ORA_MSG_RMAN_LOG_1, out, 0, c_peerWaitSec).IsError())
        return 4;
    // Sent after RMAN log 1, so the test's second receive, which again awaits RMAN log 1, meets
    // this STOP_JOB and must refuse it.
    OraStopJobInfo stop{77, 0};
    kysDatabuf_v2 stopOut;
    stopOut.setExternalBuffer(&stop, sizeof(stop));
    if (session.SendXDRMessage(ORA_MSG_STOP_JOB, stopOut, 0, c_peerWaitSec).IsError())
        return 5;
    unsigned char record[64] = {};
    kysDatabuf_v2 in;
    in.setExternalBuffer(record, sizeof(record));
    uint64_t type = 0;
    kysHostProtocolHeader header;
    // The agent sends nothing more: the next thing is the end of the session.
    if (session.ReceiveXDRMessage(type, in, header, 0, 30).IsError())
        say.Say("ended\n");
    // If the last receive succeeds instead, "ended" is never said and the test's WaitFor fails,
    // even though the child returns 0.
    return 0;
}

TEST_F(RequestingAgentTest, RequestingAgentOverALocalSocket)
{
    ChildProcess peer(RequestingAgent);
    ASSERT_TRUE(peer.WaitFor("listening\n"));
    AttachToRequester();

    // The sends must come in the order the child's loop reads them, since each WaitFor expects the
    // next line the child says.
    EXPECT_EQ(agent.SendBrowseErrToOA(c_oraErrorCode, c_browseText), 0);
    EXPECT_TRUE(peer.WaitFor("browse 942 " + std::string(c_browseText) + "\n"));
    // RMAN-log messages carry their eight zero bytes; other types nothing.
    EXPECT_EQ(agent.SendMsgToOA(ORA_MSG_RMAN_LOG_2), 0);
    EXPECT_TRUE(
        peer.WaitFor("got " + Hex(ORA_MSG_RMAN_LOG_2) + " bytes " + std::to_string(sizeof(OraRmanLog_t)) + "\n"));
    EXPECT_EQ(agent.SendMsgToOA(c_typeWithoutRecord), 0);
    EXPECT_TRUE(peer.WaitFor("got " + Hex(c_typeWithoutRecord) + " bytes 0\n"));

    // Filled with -1 so that reading 0 afterwards shows the received record was written into it.
    OraRmanLog_t log;
    log.m_value = -1;
    kysDatabuf_v2 in;
    in.setExternalBuffer(&log, sizeof(log));
    uint64_t type = 0;
    bool received = false;
    ASSERT_EQ(agent.RecvMsgFromOA(type, in, c_peerWaitSec, received, ORA_MSG_RMAN_LOG_1), 0);
    EXPECT_TRUE(received);
    EXPECT_EQ(type, ORA_MSG_RMAN_LOG_1);
    EXPECT_EQ(log.m_value, 0);
    EXPECT_EQ(agent.freeReceivedMessageOA(type, in), 0);

    // A message of another type than awaited is refused, not read as the record.
    log.m_value = -1;
    // Preset to true so the check below shows the call itself clears it.
    received = true;
    EXPECT_EQ(agent.RecvMsgFromOA(type, in, c_peerWaitSec, received, ORA_MSG_RMAN_LOG_1), -1);
    EXPECT_FALSE(received);
    EXPECT_EQ(type, ORA_MSG_STOP_JOB);
    EXPECT_EQ(log.m_value, 0);
    // rfind with position 0 returning 0 means m_firstErr begins with the given text.
    EXPECT_EQ(std::string(agent.m_firstErr).rfind("ReceiveXDRMessage got msgType=", 0), 0u) << agent.m_firstErr;

    // Nothing more comes: a time-out is no failure.
    KyVirtualClock::Enable();
    received = true;
    EXPECT_EQ(agent.RecvMsgFromOA(type, in, 5, received), 0);
    EXPECT_FALSE(received);

    EXPECT_EQ(agent.DisconnectFromRequester(), 0);
    EXPECT_EQ(agent.m_kysOA, nullptr);
    EXPECT_EQ(KyVirtualClock::SleptMs() >= 2 * RequesterSession::c_disconnectPauseMs, true);
    EXPECT_TRUE(peer.WaitFor("ended\n"));
    EXPECT_TRUE(peer.Wait().Succeeded());
    // With m_kysOA already null a second disconnect returns 0 and calls no Disconnect, so the
    // count stays at 1.
    EXPECT_EQ(agent.DisconnectFromRequester(), 0);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), 1u);
}

TEST_F(RequestingAgentTest, FailedSendsAreFirstErrors)
{
    ChildProcess peer(RequestingAgent);
    ASSERT_TRUE(peer.WaitFor("listening\n"));
    AttachToRequester();
    Sim().Fail(sim::call::CKyNetwork::SendXDRMessage);
    EXPECT_EQ(agent.SendBrowseErrToOA(c_oraErrorCode, c_browseText), -1);
    EXPECT_EQ(std::string(agent.m_firstErr).rfind(" SendXDRMessage failed with error ", 0), 0u) << agent.m_firstErr;
    EXPECT_TRUE(Sim().HasLog("Send Browse Results failed msgType="));
    // One call shows the failed send is not tried again.
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::SendXDRMessage), 1u);

    TestAgent other;
    GiveContext(other, C::eJmBackup);
    // The network moves to an agent with no recorded error yet, and the first agent's pointer is
    // cleared so the two never share it.
    other.m_kysOA = agent.m_kysOA;
    agent.m_kysOA = nullptr;
    EXPECT_EQ(other.SendMsgToOA(c_typeWithoutRecord), -1);
    // From SendMsgToOA the first error starts without the leading space seen above and ends in a
    // newline then a period.
    EXPECT_EQ(std::string(other.m_firstErr).rfind("SendXDRMessage failed with error ", 0), 0u);
    EXPECT_EQ(std::string(other.m_firstErr).substr(std::string(other.m_firstErr).size() - 2), "\n.");
    // The child is still waiting for messages that never come, so it is stopped rather than waited
    // for.
    peer.Kill(SIGTERM);
}

TEST_F(RequestingAgentTest, RequesterThatIsNotConnectedStays)
{
    EXPECT_EQ(agent.DisconnectFromRequester(), 0);
    // A network that was never attached is left in place, and no Disconnect is called on it.
    agent.m_kysOA = new CKyNetwork();
    EXPECT_EQ(agent.DisconnectFromRequester(), 0);
    EXPECT_NE(agent.m_kysOA, nullptr);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), 0u);
}

}  // namespace
