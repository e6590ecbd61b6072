#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "event/EvEvent.h"
#include "job/OraSbtJobUnit.h"
#include "jobmgr/KYJobCtrlClient.h"
#include "net/CKyNetwork.h"
#include "net/standin/KyRunDirectory.h"
#include "sim/CallNames.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/NetTestSupport.h"

// The agent side of the SBT channels accepts one channel per call: it listens
// on each free channel's service in turn, accepts the channel that attaches,
// gives it a slot of the channel table and answers its attach. Each step can
// fail; the channel is then turned away and the agent can listen again.
namespace {

const int64_t c_acceptJobId = 900;
const char* const c_acceptClient = "client1*host1*7010*7012";
const int32_t c_acceptWaitSec = 10;
// A swept run whose agent stopped listening waits out the channel's attach.
const int32_t c_acceptSweepWaitSec = 3;
// What the agent answers a channel it turns away: kind 2, the value 2, no text.
const char* const c_refusalKind = "2";
const char* const c_refusalValue = "2";
// The stand-in network's answer to a faulted reply to the attach (ECONNABORTED).
const char* const c_abortedCode = "-103";

std::string AcceptService(uint32_t channel) { return "OraSbtSrvcX900_" + std::to_string(channel); }

// The SBT library of one RMAN channel, attaching to the agent's service of
// its channel from a thread of its own.
class ChannelAttach {
public:
    explicit ChannelAttach(uint32_t channel, int32_t waitSec = c_acceptWaitSec)
        : m_thread([this, channel, waitSec] {
              m_refused =
                  m_session.Attach_RemoteService("host1", AcceptService(channel).c_str(), nullptr, waitSec).IsError();
          })
    {}
    ~ChannelAttach() { Join(); }
    // Whether the agent refused the attach, once the attach has ended.
    bool Refused()
    {
        Join();
        return m_refused;
    }

private:
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    CKyNetwork m_session;
    bool m_refused = false;
    std::thread m_thread;
};

class SbtAcceptTest : public NetFixture {
protected:
    std::unique_ptr<OraSbtJobUnit> AgentEnd(uint64_t channels)
    {
        std::unique_ptr<OraSbtJobUnit> unit(new OraSbtJobUnit(false, eRunStatusJobManager, &m_acceptEvent, false,
                                                              c_acceptClient, channels, &m_acceptJobControl, 0));
        EXPECT_EQ(unit->Init(c_acceptJobId, "vh01", "X", 0, 0, "jc", nullptr), 0);
        return unit;
    }
    static bool Listening(uint32_t channel)
    {
        return ::access(kynet::ServicePath(AcceptService(channel)).c_str(), F_OK) == 0;
    }
    std::vector<std::string> Refusals() const
    {
        std::vector<std::string> seen;
        for (const sim::CallRecord& abort : sim::Simulation::Get().CallsTo(call::CKyNetwork::AbortConnection))
            seen.push_back(abort.args.at(0) + " " + abort.args.at(1) + " " + abort.args.at(2) + " [" +
                           abort.args.at(3) + "]");
        return seen;
    }

    EvEvent m_acceptEvent;
    KYJobCtrlClient m_acceptJobControl;
};

// A channel that attached and got its slot, but whose attach could not be
// answered, is turned away with the reply's error and its slot marked.
TEST_F(SbtAcceptTest, FailedReplyToTheAttachTurnsTheChannelAway)
{
    auto agent = AgentEnd(2);
    Sim().Fail(call::CKyNetwork::ReplyAttach, 1);
    ChannelAttach channel(1);
    EXPECT_EQ(agent->ConnectWithOraSbtThread(c_acceptWaitSec), -1);
    EXPECT_TRUE(channel.Refused());
    EXPECT_TRUE(Sim().HasLog("CKyNetwork::ReplyAttach failed with error "));
    EXPECT_EQ(Refusals(), std::vector<std::string>{std::string(c_refusalKind) + " " + c_abortedCode + " " +
                                                   c_refusalValue + " []"});
    const OraSbtThreadSlot* slot = agent->Slot(0);
    EXPECT_EQ(slot->channel, 1u);
    EXPECT_TRUE(slot->attachFailed);
    EXPECT_NE(slot->session, nullptr);
    EXPECT_EQ(agent->ThreadNumber(), 1);
    EXPECT_FALSE(agent->IsConnected());
    EXPECT_FALSE(Listening(1));

    // The channel keeps its slot; the next one connects on its own.
    ChannelAttach next(2);
    EXPECT_EQ(agent->ConnectWithOraSbtThread(c_acceptWaitSec), 0);
    EXPECT_FALSE(next.Refused());
    EXPECT_TRUE(agent->IsConnected());
    EXPECT_EQ(agent->Slot(1)->channel, 2u);
    EXPECT_FALSE(agent->Slot(1)->attachFailed);
    EXPECT_EQ(agent->ChannelIsNotConnected(1), 0);
}

// A listen or an accept that fails leaves no main session and nothing
// listening, so that the next call starts afresh and accepts the channel.
TEST_F(SbtAcceptTest, FailedListenOrAcceptLeavesNoMainSession)
{
    struct Case {
        const char* name;
        const sim::CallName& fault;
        const char* line;
    };
    const Case cases[] = {
        {"listen", call::CKyNetwork::Listen, " CKyNetwork::Listen to connect to OraSbt Library failed with error "},
        {"accept", call::CKyNetwork::Accept, "CKyNetwork::Accept() returned error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        auto agent = AgentEnd(2);
        Sim().Fail(c.fault);
        EXPECT_EQ(agent->ConnectWithOraSbtThread(c_acceptWaitSec), -1);
        ExpectArmedFaultsFired();
        Sim().ClearFaults();
        EXPECT_TRUE(Sim().HasLog(c.line));
        bool namesTheChannel = false;
        for (const sim::LogLine& line : Sim().Logs())
            namesTheChannel |=
                line.text.rfind(c.line, 0) == 0 && (line.text.find("for channel=1") != std::string::npos ||
                                                    line.text.find("for channel 1") != std::string::npos);
        EXPECT_TRUE(namesTheChannel);
        EXPECT_EQ(agent->MainSession(), nullptr);
        EXPECT_EQ(agent->OwnedSessionCount(), 0u);
        EXPECT_FALSE(Listening(1));
        EXPECT_EQ(agent->ChannelIsNotConnected(1), 1);
        EXPECT_EQ(agent->ThreadNumber(), 0);
        EXPECT_TRUE(Refusals().empty());

        ChannelAttach channel(1);
        EXPECT_EQ(agent->ConnectWithOraSbtThread(c_acceptWaitSec), 0);
        EXPECT_FALSE(channel.Refused());
        EXPECT_TRUE(agent->IsConnected());
        EXPECT_EQ(agent->Slot(0)->channel, 1u);
    }
}

// A table with no free slot for the accepted channel turns it away rather
// than lose its session; the channels it holds stay as they are.
TEST_F(SbtAcceptTest, FullChannelTableTurnsTheChannelAway)
{
    auto agent = AgentEnd(1);
    CKyNetwork handed;
    ASSERT_EQ(agent->ConnectWithOraSbtThread(&handed, 7), 0);
    ChannelAttach channel(1);
    EXPECT_EQ(agent->ConnectWithOraSbtThread(c_acceptWaitSec), -1);
    EXPECT_TRUE(channel.Refused());
    EXPECT_TRUE(Sim().HasLog("channel table is full, channel=1 refused"));
    EXPECT_EQ(Refusals(), std::vector<std::string>{std::string(c_refusalKind) + " 0 " + c_refusalValue + " []"});
    EXPECT_EQ(Sim().Count(call::CKyNetwork::ReplyAttach), 0u);
    EXPECT_EQ(agent->Slot(0)->channel, 7u);
    EXPECT_EQ(agent->Slot(0)->session, &handed);
    EXPECT_EQ(agent->ThreadNumber(), 1);
    EXPECT_EQ(agent->OwnedSessionCount(), 1u);  // the listening session only
    EXPECT_FALSE(Listening(1));

    // A handed session finds no place either, and stays the caller's.
    CKyNetwork another;
    EXPECT_EQ(agent->ConnectWithOraSbtThread(&another, 8), -1);
    EXPECT_TRUE(Sim().HasLog("channel table is full, channel=8 refused"));
    EXPECT_EQ(agent->ChannelIsNotConnected(8), 1);
    EXPECT_EQ(agent->Slot(0)->session, &handed);
}

// Each platform call of accepting a channel, the channel's attach among
// them, made to fail in turn: the agent then reports a failure or that no
// channel came, never a channel it cannot talk to.
TEST_F(SbtAcceptTest, AcceptSweep)
{
    FaultSweep sweep([] {},
                     [this] {
                         auto agent = AgentEnd(1);
                         ChannelAttach channel(1, c_acceptSweepWaitSec);
                         const int32_t answer = agent->ConnectWithOraSbtThread(c_acceptSweepWaitSec);
                         const bool refused = channel.Refused();
                         if (answer != 0)
                             return SweepOutcome::Failure("answer " + std::to_string(answer));
                         const OraSbtThreadSlot* slot = agent->Slot(0);
                         return SweepOutcome::Success("channel=" + std::to_string(slot->channel) +
                                                      " refused=" + std::to_string(refused) +
                                                      " connected=" + std::to_string(agent->IsConnected()));
                     });
    EXPECT_EQ(sweep.Run(), 4u);  // listen, accept, the channel's attach, the reply
}

}  // namespace
